#pragma once

namespace tallyvane {

class RuntimeJournal;

// Sends every stored-file notice (a file set aside, left alone or not saved) to the journal as one
// line, on the main thread, for as long as the journal lives; the notices said before come first.
void journalStoredFileNotices(RuntimeJournal& journal);

} // namespace tallyvane
