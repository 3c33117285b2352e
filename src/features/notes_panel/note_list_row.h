/*
 * Declares a list row that holds its own options for life and hands clicks to two callbacks, and
 * the divider that separates rows; neither has a setter, so a list shows new data by building new
 * rows.
 */
#pragma once

// One row of the notes list: title (bold when open), relative date, delete.

#include "features/notes/note.h"

#include <QWidget>
#include <functional>

class QToolButton;

namespace qv::notes_panel {

class NoteListRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        notes::NoteListItem item;
        bool active = false;
        // The moment the relative date is measured from, in milliseconds; giving one value to all
        // rows of a list keeps their dates consistent.
        qint64 nowMs = 0;
        std::function<void()> onSelect;
        std::function<void()> onDelete;
    };
    explicit NoteListRow(Options options, QWidget* parent = nullptr);

    const QString& noteId() const { return options_.item.id; }
    bool active() const { return options_.active; }
    QString titleText() const;
    QString dateText() const;
    QToolButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options options_;
    QToolButton* delete_ = nullptr;
};

// The 1 px line between rows.
class NoteListDivider : public QWidget {
    Q_OBJECT
public:
    explicit NoteListDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

} // namespace qv::notes_panel
