#pragma once

#include <QString>

// The Russian text a user sees for a technical message: the transport's own failures, the
// server's refusal of a session, conversion errors and the engine's most common refusals. Anything
// else (the server's own Russian texts, "Class %s not found") passes unchanged.
QString UserErrorText(const QString &message);
