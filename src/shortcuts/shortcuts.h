#pragma once
// The shortcut screens' steps (0001 web addresses, 0002 programs): the list they keep in the
// store, the list block, the action lines and the four actions. Data and steps only: which steps
// a visit runs is the screens' own business (tarvo.cpp), and the store and the way a path opens
// are handed in.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "sqliteHelper.h"

namespace tarvo::shortcuts {

/// Everything that tells the two shortcut lists apart; the steps share all the rest.
struct ShortcutKind {
    // A fresh directory has no table yet; a file made elsewhere that has it is left as it is.
    std::string_view createSql;
    std::string_view listSql;
    std::string_view insertSql;
    std::string_view updateSql;
    std::string_view deleteSql;
    std::string_view nameColumn;
    std::string_view pathColumn;
    std::array<std::string_view, 4> actionLines;
    std::string_view addNamePrompt;
    std::string_view addExample;  // empty: no example line
    std::string_view addPathPrompt;
    std::string_view editIdPrompt;
    std::string_view editNamePrompt;
    std::string_view editPathPrompt;
    std::string_view delIdPrompt;
    std::string_view openPrompt;
};

/// The saved web addresses (table urllist).
extern const ShortcutKind kWebAddresses;
/// The saved programs (table applist).
extern const ShortcutKind kPrograms;

/// The actions a visit offers after the list.
enum class Action { Add, Edit, Delete, Open };

/// Opens a stored path: in the browser or as a double click would.
using PathOpener = std::function<Result<void>(const std::string& path)>;

/// Makes the table where there is none and reads every row. A failure is shown, with time to
/// read it, and there is no list.
std::optional<std::vector<RowMap>> readList(const ShortcutKind& kind, const sqliteHelp& store);
/// The list block: every row's id and name between two green bars.
void showList(const ShortcutKind& kind, const std::vector<RowMap>& data_dct);
/// Writes the action lines and reads the code; a code that is none of them is answered and
/// paused over, and there is no action.
std::optional<Action> askAction(const ShortcutKind& kind);

void add(const ShortcutKind& kind, const sqliteHelp& store);
void edit(const ShortcutKind& kind, const sqliteHelp& store);
void del(const ShortcutKind& kind, const sqliteHelp& store);
/// Opens the path of the row whose id is typed, among the rows read at the start of the visit.
void open(const ShortcutKind& kind, const std::vector<RowMap>& data_dct, const PathOpener& openPath);

}  // namespace tarvo::shortcuts
