// The browse table while its rows arrive in the background: the label follows
// the count, the column defaults are read once the connection is free again,
// and a fetch that ended without every row is reported once.
#include "app/HandlerSupport.h"
#include "app/Unit1.h"
#include "ui/RowArrival.h"

#include <QLabel>

void TVelkin::WatchBrowseRows() {
    if (!browArrival_) {
        browArrival_ = new TRowArrival(this);
        browArrival_->OnRowsArrived = [this](int count) {
            lbRecordNum1->setText(QString::number(count));
        };
        browArrival_->OnFetchEnded = [this](ado::Recordset::FetchState state,
                                            std::exception_ptr error) {
            BrowseFetchEnded(static_cast<int>(state), error);
        };
        // A row added before the last one arrived still gets its column defaults.
        // (The catalogue request waits for the last row, under the progress box.)
        browTntADOTableLX.BeforeInsert = [this](db::TDataSet&) {
            LoadBrowseMetadata();
        };
        browTntADOTableLX.AfterClose = [this](db::TDataSet&) {
            browArrival_->Forget();
            browMetadataPending_ = false;
        };
    }
    browArrival_->Watch(browTntADOTableLX);
}

void TVelkin::LoadBrowseMetadata() {
    if (!browMetadataPending_ || !browTntADOTableLX.Active())
        return;
    browMetadataPending_ = false;
    try {
        // Defaults and NOT NULL columns for rows added in the grid; a table whose
        // catalogue cannot be read stays open without them.
        browTntADOTableLX.LoadColumnMetadata();
    } catch (const std::exception& error) {
        const QString text = ErrorText(error);
        // Reported after whatever event asked for it, and after the opening's wait.
        Later([text] { platform::ShowStandardError(ApplicationTitle, text); });
    }
}

void TVelkin::BrowseFetchEnded(int state, std::exception_ptr error) {
    using State = ado::Recordset::FetchState;
    lbRecordNum1->setText(QString::number(browTntADOTableLX.RecordCount()));
    if (static_cast<State>(state) == State::Complete) {
        LoadBrowseMetadata();
        return;
    }
    QString text;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = ErrorText(e);
        } catch (...) {
            text = "Unknown error";
        }
    }
    text = (text.isEmpty() ? QString() : text + "\n") +
           QString("Not every row of the table was read: %1 rows are shown.")
               .arg(browTntADOTableLX.RecordCount());
    platform::ShowStandardError(ApplicationTitle, text);
}
