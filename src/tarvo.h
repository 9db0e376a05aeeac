#pragma once
#include <string>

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
void get_ipinfo();
bool port_is_used(const std::string& port, const std::string& ip = "127.0.0.1");
void baoshi();
void LockWorkStation();
void zhuxiao();
void shutdown();
[[noreturn]] void quit_pg();

}  // namespace tarvo
