#pragma once

#include <QList>

// The least a request/reply hop can cost on this machine: a thread of this process answers frames
// of the given sizes over a loopback TCP connection (no-delay both ends), nothing else done.
// Nanoseconds per round trip; empty when the sockets cannot be set up.
QList<qint64> loopbackPingPongs(int requestBytes, int replyBytes, int iterations);
