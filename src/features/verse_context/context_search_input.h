#pragma once

// The passage search field of the verse context tab: it reads a reference, a
// bare book or a phrase from the text alone and acts while typing; Enter
// commits, Tab accepts the faded completion of a book name.

#include "features/references/passage_parser.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class GhostTextEditingController;
class QuorvantisInput;
} // namespace qv::ui
namespace qv::verses {
struct VersesState;
}

namespace qv::verse_context {

class ContextPassageSearchInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReferenceDelayMs = 120;
    static constexpr int kBookDelayMs = 250;
    static constexpr int kPhraseDelayMs = 200;
    static inline const QString kEmptyHint = QStringLiteral("Search a passage or phrase");

    ContextPassageSearchInput(state::Container& container, std::function<void()> onActivate,
                              QWidget* parent = nullptr);
    ~ContextPassageSearchInput() override;

    // The field of the mounted search input, or none; the verse list moves
    // the focus here with Tab.
    static QWidget* currentFocusNode();

    QWidget* field() const;
    ui::GhostTextEditingController* controller() const { return controller_; }
    // What the console's search shortcut does: expand, focus, select all.
    void activate();

    static QString _placeholderFor(const verses::VersesState& s);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onFocusChange(bool focused);
    void _onChanged(const QString& text);
    void _enterPhraseMode(const QString& text);
    void _scheduleBareBookNav(const QString& text, const references::PartialRef& p);
    void _enterReferenceMode(const references::PartialRef& p);
    void _acceptGhost(const references::PartialRef& p);
    void _onSubmit(const QString& text);
    void _syncFromSearch();
    void _clearField();

    state::Container& container_;
    std::function<void()> onActivate_;
    ui::QuorvantisInput* input_;
    ui::GhostTextEditingController* controller_;
    Timer* phraseTimer_;
    Timer* navTimer_;
    std::function<void()> navAction_;
    std::optional<QString> lastPhrase_;
    // Raised by each scheduled load; a load finishing after it moved on stages nothing.
    std::shared_ptr<int> counter_;
    int lastSyncSeq_ = 0;

    static QPointer<QWidget> currentFocusNode_;
};

} // namespace qv::verse_context
