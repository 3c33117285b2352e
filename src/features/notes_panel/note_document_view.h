#pragma once

// A note's text drawn read-only on the live screen's background colour, in
// black or white by that colour's luminance.

#include "base/json/json.h"

#include <QColor>
#include <QWidget>
#include <memory>

namespace qv::delta {
class LaidOutDocument;
}

namespace qv::notes_panel {

class NoteDocumentView : public QWidget {
    Q_OBJECT
public:
    explicit NoteDocumentView(QWidget* parent = nullptr);
    ~NoteDocumentView() override;

    // Operations that do not read as a document show as empty.
    void setContent(const Json& operations, QColor background);
    QString plainText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<delta::LaidOutDocument> laid_;
    QColor background_;
    QString plain_;
};

// Black on light colours (relative luminance 0.5 or more), else white.
QColor textColorOn(const QColor& background);

} // namespace qv::notes_panel
