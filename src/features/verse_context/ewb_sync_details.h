#pragma once

#include "features/bibles/ewb_import_notifier.h"

#include <QDialog>

namespace qv::verse_context {

// The whole notice of the last Bible sync, one part a paragraph: every book
// that could not be read and every file that failed with its reason, which
// the line beside the sync button may cut at the column's width.
class EwbSyncDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit EwbSyncDetailsDialog(const bibles::EwbImportStatus& status, QWidget* parent = nullptr);

    // The text shown, paragraphs apart by a blank line (tests).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace qv::verse_context
