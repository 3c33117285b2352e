#pragma once

// How each dictionary source is drawn in the tab: its icon and colour (the
// same in its list row and its pill), the status marks of the source list and
// the small spinner they use.

#include "features/dictionary/dictionary_source.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace qv::ui {
class Tween;
}

namespace qv::dictionary {

QString dictionarySourceIcon(DictionarySource source);
QColor dictionarySourceColor(DictionarySource source);

// Green of a loaded source's dot.
inline constexpr QRgb kLoadedGreen = 0xFF10B981;
// Green of the count pill: a deeper one, on which its white figure reads
// (5.5:1; on the dot's green it was 2.5:1).
inline constexpr QRgb kCountGreen = 0xFF047857;
// Amber of a source that failed.
inline constexpr QRgb kErrorAmber = 0xFFF59E0B;

// A turning arc, as a progress indicator without a value.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    SmallSpinner(int size, double stroke, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double stroke_;
    QColor color_;
    ui::Tween* turn_;
};

// The mark at the end of a source row: a dot, a spinner or a count pill.
// Its "status" property names what it shows ("loaded", "error", "loading",
// "idle", "count").
class StatusMark : public QWidget {
    Q_OBJECT
public:
    enum class Kind { idle, loading, loaded, error, count };

    explicit StatusMark(QWidget* parent = nullptr);
    void setStatus(Kind kind, int count = 0);
    Kind kind() const { return kind_; }
    int count() const { return count_; }

    static QString kindName(Kind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_ = Kind::idle;
    int count_ = 0;
    SmallSpinner* spinner_;
};

} // namespace qv::dictionary
