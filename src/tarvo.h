#pragma once
#include <string>
#include <vector>

#include "sqliteHelper.h"

namespace tarvo {

/// Thrown by quit_pg; the menu loop ends the program with success.
struct QuitRequested {};

/// Start-up and the menu loop; returns the process exit status.
int run_program();
/// One pass of the menu: clear, draw, read a code, run its screen.
void menu_pass();

// Screens of the main module, each called by the menu with no arguments.
void open_url();
void open_app();
// --- shortcut screen actions: the list block and open work on the rows read at the start of the visit ---
void open_url_query(const std::vector<RowMap>& data_dct);
void open_url_add();
void open_url_edit();
void open_url_del();
void open_url_dakai(const std::vector<RowMap>& data_dct);
void open_app_query(const std::vector<RowMap>& data_dct);
void open_app_add();
void open_app_edit();
void open_app_del();
void open_app_dakai(const std::vector<RowMap>& data_dct);
// --- end of shortcut screen actions ---
void get_ipinfo();
bool port_is_used(const std::string& port, const std::string& ip = "127.0.0.1");
void baoshi();
void LockWorkStation();
void zhuxiao();
void shutdown();
[[noreturn]] void quit_pg();

}  // namespace tarvo
