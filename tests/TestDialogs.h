#pragma once

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include <QPair>
#include <QSet>

// What the code tells the user in a test: recorded, and questions answered as the test says.
class TRecordingDialogs : public TovDialogs
{
public:
    QStringList messages, notices, questions, textLists;
    bool answer = true;

    void Message(const QString &text) override { messages << text; }
    void Notice(const QString &text, bool) override { notices << text; }
    bool AskYesNo(const QString &, const QString &text) override
    {
        questions << text;
        return answer;
    }
    void TextList(const QString &caption, const QStringList &lines) override
    {
        textLists << caption + u'\n' + lines.join(u'\n');
    }
    void Clear()
    {
        messages.clear();
        notices.clear();
        questions.clear();
        textLists.clear();
    }
};

// Rights as a test grants them: a task or function is allowed (its own number as the code) when
// listed.
class TRightsTable : public TovRights
{
public:
    QSet<int> tasks;
    QSet<QPair<int, int>> functions;

    int TaskAllowed(int task) const override { return tasks.contains(task) ? task : 0; }
    int FunctionAllowed(int task, int function) const override
    {
        return functions.contains({task, function}) ? function : 0;
    }
};

// A session without a server, for forms that need one to be built: nothing reaches a database, the
// dialogs record, the rights are the test's table.
struct TOfflineSession {
    TRecordingDialogs dialogs;
    TRightsTable rights;
    TovMainSettings settings{dialogs};
    TovSession session{settings, dialogs, nullptr, &rights};
};
