// The commands every reference-book toolbar opens with, in their order; each bar adds its own after.
#pragma once

#include <initializer_list>

struct TSprCommand {
    const char *key;
    const char *text; // key of the text table
    bool separator;   // a group starts here
};

inline constexpr TSprCommand kSprCommonCommands[] = {
    {"first", "sprfirst", false},
    {"prior", "sprprior", false},
    {"next", "sprnext", false},
    {"last", "sprlast", false},
    {"add", "spradd", true},
    {"copy", "sprcopy", false},
    {"view", "sprview", false},
    {"edit", "spredit", false},
    {"refresh", "sprrefresh", true},
    {"filter", "sprfilter", false},
    {"unfilter", "sprunfilter", false},
    {"delete", "sprdelete", true},
};

// The common commands, then the bar's own.
template <typename Visit> void ForEachSprCommand(std::initializer_list<TSprCommand> own, Visit visit)
{
    for (const TSprCommand &c : kSprCommonCommands)
        visit(c);
    for (const TSprCommand &c : own)
        visit(c);
}
