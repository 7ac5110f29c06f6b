#pragma once

// Shared vocabulary of the client/server wire format: one frame = 4-byte big-endian length,
// then a zlib (RFC 1950) stream of one CBOR map.
//
// The frames travel inside TLS (1.2 at least, 1.3 when both ends have it), unchanged. The server
// shows its own certificate (made on first start, or named in its config); the client accepts one
// a trusted CA signed for the host it dialled, or one whose SHA-256 fingerprint (of the DER bytes)
// it has pinned for that host:port. A CA-signed certificate for another name is refused; an
// unknown self-signed one is shown to a person once (ServerTrust), a changed one stops the
// connection until someone trusts it explicitly. Plain TCP only when the server's config and the
// client's settings both say so. A TLS server answers a plain first frame with the error reply
// kTlsOnly and hangs up; a plain server reads a TLS hello as an oversized frame and hangs up, which
// the client reports as no encrypted link.
//
// Live updates. Every frame the server sends answers the request before it, except after a
// subscribe: {op: "sub", svc, ev: [event names]} (names as LiveEventNames.h builds them) replaces
// what the connection wants ([] wants nothing) and is answered {ok: true} once the server hears of
// every change committed from then on (so a client that subscribes and then reads misses nothing).
// From then on the server may send, between any two replies and never inside one, a notification
// {note: [event names]}: those events were committed since. A name goes out at most once per few hundred ms;
// names of a table without events, or more than a few thousand, are refused. A connection that never
// subscribes never gets a notification; a new connection wants nothing until it subscribes again.

#include <QLatin1StringView>

namespace ovnet
{

inline constexpr quint32 kMaxFrameBytes = 256u * 1024u * 1024u;  // compressed payload limit
inline constexpr quint32 kMaxPlainBytes = 1024u * 1024u * 1024u; // inflated payload limit
inline constexpr int kFileBlockSize = 8192;
// Until a connection has shown a valid token the server reads no larger frame, so a client sends
// a bigger first request on a fresh connection only after a small token check.
inline constexpr quint32 kMaxFrameBeforeLogin = 64u * 1024u;

inline constexpr QLatin1StringView kQueryService{"HOTEL_SERVICE"};
inline constexpr QLatin1StringView kFileService{"HOTEL_SERVICE_FILESERVICE"};
inline constexpr QLatin1StringView kServiceVersion{"kbmMW_1.0"};
inline constexpr QLatin1StringView kClientUser{"_resources_"};
inline constexpr QLatin1StringView kNotAuthenticated{"Not authenticated"};
inline constexpr QLatin1StringView kTlsOnly{"This server accepts encrypted connections only"};
// A request that came while the server's memory budget was spent; nothing of it was run.
inline constexpr QLatin1StringView kServerBusy{"Server busy: try again in a moment"};
// Windows of a query (wopen, wfetch, wfind, wclose): the server keeps the statement open in a
// read-only snapshot of its own. wopen {sql, params, nrows} answers {cur, count, ds: {cols, data: the
// first n rows}}; wfetch {cur, first, n} answers {data}; wfind {cur, col, v, prefix, case, first} answers
// {first: the row, or -1}; wclose {cur}. A connection keeps a few cursors, the server a bounded
// number; the oldest of the connection goes first, a full server refuses, idle ones close.
inline constexpr QLatin1StringView kNotWindowable{"This statement cannot be read in windows"};
inline constexpr QLatin1StringView kNoCursor{"The cursor is closed; open the query again"};
inline constexpr QLatin1StringView kTooManyCursors{"Too many open cursors on the server; try again later"};
inline constexpr int kMaxWindowRows = 5000;
// Named function that revokes the token of the request it arrives with (the client's logout).
inline constexpr QLatin1StringView kLogoutFunction{"LOGOUT"};
// Deployment default of the client identity password; both sides read it from their settings.
inline constexpr QLatin1StringView kDefaultIdentityPassword{"315"};

namespace key
{
inline constexpr QLatin1StringView user{"user"};
inline constexpr QLatin1StringView pass{"pass"};
inline constexpr QLatin1StringView token{"token"};
inline constexpr QLatin1StringView service{"svc"};
inline constexpr QLatin1StringView version{"ver"};
inline constexpr QLatin1StringView op{"op"};
inline constexpr QLatin1StringView function{"fn"};
inline constexpr QLatin1StringView args{"args"};
inline constexpr QLatin1StringView sql{"sql"};
inline constexpr QLatin1StringView params{"params"};
inline constexpr QLatin1StringView name{"n"};
inline constexpr QLatin1StringView type{"t"};
inline constexpr QLatin1StringView value{"v"};
inline constexpr QLatin1StringView scale{"sc"};
inline constexpr QLatin1StringView size{"sz"};
inline constexpr QLatin1StringView relation{"rel"};
inline constexpr QLatin1StringView field{"fld"};
inline constexpr QLatin1StringView ok{"ok"};
inline constexpr QLatin1StringView error{"err"};
inline constexpr QLatin1StringView code{
    "code"}; // with err: the database engine's error code, when it has one
inline constexpr QLatin1StringView rowsAffected{"rows"};
inline constexpr QLatin1StringView dataset{"ds"};
inline constexpr QLatin1StringView columns{"cols"};
inline constexpr QLatin1StringView data{"data"};
// In a part of an "open" reply: more parts follow. The first part carries ds (cols and the first
// rows), the next ones data only; a part with ok false ends the reply with its error.
inline constexpr QLatin1StringView more{"more"};
inline constexpr QLatin1StringView table{"table"};
inline constexpr QLatin1StringView keys{"keys"};
inline constexpr QLatin1StringView inserted{"ins"};
inline constexpr QLatin1StringView modified{"upd"};
inline constexpr QLatin1StringView deleted{"del"};
inline constexpr QLatin1StringView keyValues{"k"};
// resolve: instead of one table's table/keys/cols/ins/upd/del, an array of such maps, written in
// order in one transaction (a parent's row before its children's).
inline constexpr QLatin1StringView deltas{"deltas"};
inline constexpr QLatin1StringView path{"path"};
inline constexpr QLatin1StringView offset{"off"};
inline constexpr QLatin1StringView total{"total"};
inline constexpr QLatin1StringView final_{"final"};
inline constexpr QLatin1StringView mask{"mask"};
inline constexpr QLatin1StringView files{"files"};
inline constexpr QLatin1StringView changed{"changed"}; // beside files: when each last changed (ISO 8601, UTC)
inline constexpr QLatin1StringView events{"ev"};
inline constexpr QLatin1StringView note{"note"}; // the only key of a notification
inline constexpr QLatin1StringView cursor{"cur"};
inline constexpr QLatin1StringView count{"count"};
inline constexpr QLatin1StringView first{"first"};
inline constexpr QLatin1StringView rowCount{"nrows"};
inline constexpr QLatin1StringView column{"col"};
inline constexpr QLatin1StringView prefix{"prefix"};
inline constexpr QLatin1StringView whole{"whole"};
inline constexpr QLatin1StringView caseSensitive{"case"};
} // namespace key

namespace op
{
inline constexpr QLatin1StringView call{"call"};
inline constexpr QLatin1StringView open{"open"};
inline constexpr QLatin1StringView exec{"exec"};
inline constexpr QLatin1StringView resolve{"resolve"};
inline constexpr QLatin1StringView fileGet{"fget"};
inline constexpr QLatin1StringView filePut{"fput"};
inline constexpr QLatin1StringView fileList{"flist"};
inline constexpr QLatin1StringView subscribe{"sub"};
inline constexpr QLatin1StringView windowOpen{"wopen"};
inline constexpr QLatin1StringView windowFetch{"wfetch"};
inline constexpr QLatin1StringView windowFind{"wfind"};
inline constexpr QLatin1StringView windowClose{"wclose"};
} // namespace op

} // namespace ovnet
