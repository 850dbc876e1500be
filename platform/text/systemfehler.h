#pragma once
// The system's reason for a failed call as the user reads it: German for the causes a user can act
// on, the system's own (English) text only for the rest, after a German sentence.
#include <QString>

namespace text {

// errno as a German sentence:
//   disk full (ENOSPC, EDQUOT), no permission (EACCES, EPERM), read-only medium (EROFS), file not
//   found or deleted (ENOENT, ESTALE), file in use (EBUSY, ETXTBSY, EAGAIN of a lock);
//   anything else "Fehler des Betriebssystems: <the system's text>".
// Used by every message that names a failed file operation, in both programs.
QString systemFehler(int err);

} // namespace text
