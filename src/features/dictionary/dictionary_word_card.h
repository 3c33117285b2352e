#pragma once

// One source's part of the dictionary tab's cards column: the word card of a
// loaded entry (compact word view, pages of its own unless the word is in
// preview, tap to preview, double tap to present), and the skeleton shown
// while the source is still loading.

#include "features/dictionary/dictionary_source.h"
#include "features/verses/models/live_state.h"

#include <QWidget>

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class Tween;
}
namespace qv::verses {
class WordEntryView;
}

namespace qv::dictionary {

// A rounded label tinted with the source's colour: its icon and label.
class SourcePill : public QWidget {
    Q_OBJECT
public:
    SourcePill(DictionarySource source, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

class SourceSkeleton : public QWidget {
    Q_OBJECT
public:
    SourceSkeleton(DictionarySource source, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

class WordCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    WordCard(state::Container& container, DictionarySource source, QWidget* parent = nullptr);

    // Another word (ignoring case) or source starts again at the first page.
    void setEntry(verses::WordEntryPtr entry);
    // Back to the first page of the card's own (the preview's page is the
    // verses controller's).
    void toFirstPage();
    const verses::WordEntryPtr& entry() const { return entry_; }
    DictionarySource source() const { return source_; }

    bool inPreview() const;
    // The page shown: the preview's when in preview, else the card's own.
    int page() const;
    int localPage() const { return localPage_; }
    verses::WordEntryView* view() const { return view_; }
    QWidget* actions() const { return actions_; }
    // What a press and release on the card does (tests call it too).
    void handleTap();

    // Redraws from the entry and the verses state.
    void refresh(bool animate = true);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onPageChanged(int page);
    void rebuildActions();

    state::Container& container_;
    DictionarySource source_;
    verses::WordEntryPtr entry_;
    int localPage_ = 0;
    verses::WordEntryView* view_;
    QWidget* actions_ = nullptr;
    verses::WordEntryPtr actionsFor_;
    ui::Tween* highlight_;
    Timer* pendingTap_;
    bool pressed_ = false;
    bool highlighted_ = false;
};

} // namespace qv::dictionary
