#include "Tallyvane/Model/StoredFileJournal.h"

#include <QPointer>

#include "MeterCore/StoredFile.h"
#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/Model/RuntimeJournal.h"

namespace tallyvane {

void journalStoredFileNotices(RuntimeJournal& journal)
{
    // Loads and saves run on workers too; the journal is reached on the main thread only.
    StoredFile::setNoticeSink([journal = QPointer(&journal)](const StoredFile::Notice& notice) {
        MainThread::post([journal, notice] {
            if (journal)
                journal->record({ .event = notice.event,
                    .trigger = notice.file,
                    .error = JournalError { .domain = notice.reason, .code = 0 } });
        });
    });
}

} // namespace tallyvane
