#pragma once
// The shortcut screens' list block and actions: the steps open_url and open_app run, by the names
// the screens are known by. Apart from tarvo.h, so that the menu header stays free of the store.
#include <vector>

#include "sqliteHelper.h"

namespace tarvo {

/// The list block and open work on the rows read at the start of the visit.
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

}  // namespace tarvo
