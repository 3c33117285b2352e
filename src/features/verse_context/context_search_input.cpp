#include "features/verse_context/context_search_input.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/quorvantis_input.h"
#include "features/presenter/active_search.h"
#include "features/references/bible_book_maps.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace qv::verse_context {

namespace {

using verses::passageSearchProvider;
using verses::versesControllerProvider;

const QString kSearchIcon = QStringLiteral("assets/images/icons/mingcute--search-2-fill.svg");

int asciiLetters(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            ++n;
    return n;
}

// The verses controller's staging, for a first verse and an optional last.
void stage(verses::VersesController& verses, int first, int last, bool live) {
    if (last > first) {
        verses.sendRangeToPreview(first, last);
        if (live)
            verses.sendRangeToLive(first, last);
    } else {
        verses.sendToPreview(first);
        if (live)
            verses.sendToLive(first);
    }
}

// Loads a chapter, then previews and selects the verse, unless the field is
// gone or a later keystroke moved the counter on.
QCoro::Task<> loadAndPreview(QPointer<ContextPassageSearchInput> self, state::Container* c,
                             std::shared_ptr<int> counter, int seq, QString book, int chapter,
                             int verse, bool preview) {
    auto& verses = c->notifier(versesControllerProvider);
    co_await verses.loadChapter(book, chapter);
    if (!self || *counter != seq)
        co_return;
    if (preview)
        verses.sendToPreview(verse);
    verses.scrollToVerse(verse);
}

// Opens a chapter that the book (or the version) does not have, so that the
// reading column says so; nothing is staged.
QCoro::Task<> openMissingChapter(QPointer<ContextPassageSearchInput> self, state::Container* c,
                                 std::shared_ptr<int> counter, int seq, QString book, int chapter) {
    if (!self || *counter != seq)
        co_return;
    co_await c->notifier(versesControllerProvider).loadChapter(book, chapter);
}

QCoro::Task<> commitPassage(QPointer<ContextPassageSearchInput> self, state::Container* c,
                            QString book, int chapter, int first, int last,
                            std::function<void()> clearField) {
    auto& verses = c->notifier(versesControllerProvider);
    co_await verses.loadChapter(book, chapter);
    if (!self)
        co_return;
    verses.scrollToVerse(first);
    stage(verses, first, std::min(last, first + 2), true);
    clearField();
}

QCoro::Task<> commitPhrase(QPointer<ContextPassageSearchInput> self, state::Container* c,
                           QString text, std::function<void()> clearField) {
    co_await c->notifier(passageSearchProvider).search(text);
    if (!self)
        co_return;
    const auto& matches = c->read(passageSearchProvider).matches;
    if (!matches || matches->size() != 1)
        co_return;
    const verses::PassageMatch match = matches->first();
    auto& verses = c->notifier(versesControllerProvider);
    co_await verses.loadChapter(match.book, match.chapter);
    if (!self)
        co_return;
    verses.scrollToVerse(match.verseStart);
    stage(verses, match.verseStart, match.verseEnd, true);
    c->notifier(passageSearchProvider).clear();
    clearField();
}

} // namespace

QPointer<QWidget> ContextPassageSearchInput::currentFocusNode_;

ContextPassageSearchInput::ContextPassageSearchInput(state::Container& container,
                                                     std::function<void()> onActivate,
                                                     QWidget* parent)
    : QWidget(parent), container_(container), onActivate_(std::move(onActivate)),
      phraseTimer_(new Timer(this)), navTimer_(new Timer(this)),
      counter_(std::make_shared<int>(0)) {
    controller_ = new ui::GhostTextEditingController(this);
    input_ = new ui::QuorvantisInput(
        {.hintText = _placeholderFor(container_.read(versesControllerProvider)),
         .controller = controller_,
         .textInputAction = ui::QuorvantisInput::TextInputAction::search,
         .prefixIconAsset = kSearchIcon,
         .onChanged = [this](const QString& t) { _onChanged(t); },
         .onSubmitted = [this](const QString& t) { _onSubmit(t); }},
        this);
    input_->setObjectName(QStringLiteral("contextSearchField"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input_);
    setFocusProxy(input_->lineEdit());

    phraseTimer_->setSingleShot(true);
    navTimer_->setSingleShot(true);
    connect(phraseTimer_, &Timer::timeout, this, [this] {
        const QString t = controller_->text().trimmed();
        lastPhrase_ = t;
        container_.notifier(passageSearchProvider).liveSearch(t);
    });
    connect(navTimer_, &Timer::timeout, this, [this] {
        if (auto action = std::exchange(navAction_, {}))
            action();
    });
    // Tab arrives here before focus traversal sees it.
    input_->lineEdit()->installEventFilter(this);
    currentFocusNode_ = input_->lineEdit();

    lastSyncSeq_ = container_.read(passageSearchProvider).externalQueryCount;
    container_.listenWhile(
        this,
        state::select(passageSearchProvider,
                      [](const verses::PassageSearchState& s) { return s.externalQueryCount; }),
        [this](int) { _syncFromSearch(); });
    container_.listenWhile(this, versesControllerProvider, [this](const verses::VersesState& s) {
        input_->lineEdit()->setPlaceholderText(_placeholderFor(s));
    });

    // The console's search shortcut, after the first frame.
    QPointer<ContextPassageSearchInput> self(this);
    Timer::singleShot(0, this, [self] {
        if (!self)
            return;
        presenter::registerActiveSearch(self->container_, presenter::BottomTab::context,
                                        {self->field(), [self] {
                                             if (self)
                                                 self->activate();
                                         }});
    });
}

ContextPassageSearchInput::~ContextPassageSearchInput() {
    if (currentFocusNode_ == input_->lineEdit())
        currentFocusNode_ = nullptr;
    presenter::unregisterActiveSearch(container_, presenter::BottomTab::context, field());
}

QWidget* ContextPassageSearchInput::currentFocusNode() {
    return currentFocusNode_.data();
}

QWidget* ContextPassageSearchInput::field() const {
    return input_->lineEdit();
}

void ContextPassageSearchInput::activate() {
    if (onActivate_)
        onActivate_();
    input_->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    QPointer<ContextPassageSearchInput> self(this);
    Timer::singleShot(0, this, [self] {
        if (self && !self->controller_->text().isEmpty())
            self->input_->lineEdit()->selectAll();
    });
}

QString ContextPassageSearchInput::_placeholderFor(const verses::VersesState& s) {
    if (!s.loadedBook || !s.loadedChapter)
        return kEmptyHint;
    // The previewed passage is named whole, with its own book and chapter: a
    // verse number is never joined to the book of another chapter shown in
    // the reading column.
    if (const auto& p = s.previewVerse) {
        QString ref = references::compactBook(p->book) + u' ' + QString::number(p->chapter) + u':' +
                      QString::number(p->verse);
        if (p->verseEnd && *p->verseEnd > p->verse)
            ref += u'-' + QString::number(*p->verseEnd);
        return ref;
    }
    const QString head =
        references::compactBook(*s.loadedBook) + u' ' + QString::number(*s.loadedChapter);
    return s.selectedVerse ? head + u':' + QString::number(*s.selectedVerse) : head;
}

bool ContextPassageSearchInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_->lineEdit()) {
        if (event->type() == QEvent::FocusIn)
            _onFocusChange(true);
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
            !controller_->ghostText().isEmpty()) {
            const auto p = references::parsePartialReference(controller_->text());
            if (p && p->completion) {
                _acceptGhost(*p);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ContextPassageSearchInput::_onFocusChange(bool focused) {
    if (!focused || !controller_->text().isEmpty())
        return;
    const QString hint = _placeholderFor(container_.read(versesControllerProvider));
    if (hint == kEmptyHint)
        return;
    controller_->setGhostText(QString());
    controller_->setText(hint);
    input_->lineEdit()->setCursorPosition(int(hint.size()));
}

void ContextPassageSearchInput::_onChanged(const QString& text) {
    const auto p = references::parsePartialReference(text);
    if (p && p->hasNumbers) {
        _enterReferenceMode(*p);
    } else if (!p) {
        controller_->setGhostText(QString());
        _enterPhraseMode(text);
    } else {
        controller_->setGhostText(p->completion.value_or(QString()));
        _enterPhraseMode(text);
        _scheduleBareBookNav(text, *p);
    }
}

void ContextPassageSearchInput::_enterPhraseMode(const QString& text) {
    navTimer_->stop();
    navAction_ = {};
    phraseTimer_->stop();
    const QString t = text.trimmed();
    if (t.size() >= 3 && t != lastPhrase_)
        phraseTimer_->start(kPhraseDelayMs);
    else if (t.isEmpty())
        container_.notifier(passageSearchProvider).clear();
}

void ContextPassageSearchInput::_scheduleBareBookNav(const QString& text,
                                                     const references::PartialRef& p) {
    if (asciiLetters(text) < 2)
        return;
    const int seq = ++*counter_;
    navAction_ = [this, seq, book = p.book] {
        if (container_.read(versesControllerProvider).loadedBook == book)
            return;
        spawn(loadAndPreview(this, &container_, counter_, seq, book, 1, 1, false));
    };
    navTimer_->start(kBookDelayMs);
}

void ContextPassageSearchInput::_enterReferenceMode(const references::PartialRef& p) {
    controller_->setGhostText(p.completion.value_or(QString()));
    phraseTimer_->stop();
    lastPhrase_.reset();
    const int seq = ++*counter_;
    if (container_.read(passageSearchProvider).hasResults())
        container_.notifier(passageSearchProvider).clear();
    navTimer_->stop();
    navAction_ = {};
    // A chapter the book does not have previews nothing (the parser's last
    // chapter is no stand-in for it): that chapter is opened as Enter opens
    // it, so the reading column says so while the operator types.
    if (p.missingChapter) {
        navAction_ = [this, seq, book = p.book, chapter = *p.missingChapter] {
            spawn(openMissingChapter(this, &container_, counter_, seq, book, chapter));
        };
        navTimer_->start(kReferenceDelayMs);
        return;
    }
    const auto& s = container_.read(versesControllerProvider);
    if (s.loadedBook == p.book && s.loadedChapter == p.chapter) {
        auto& verses = container_.notifier(versesControllerProvider);
        verses.sendToPreview(p.verse);
        verses.scrollToVerse(p.verse);
        return;
    }
    navAction_ = [this, seq, p] {
        spawn(loadAndPreview(this, &container_, counter_, seq, p.book, p.chapter, p.verse, true));
    };
    navTimer_->start(kReferenceDelayMs);
}

void ContextPassageSearchInput::_acceptGhost(const references::PartialRef& p) {
    const QString text = p.book + u' ';
    controller_->setGhostText(QString());
    controller_->setText(text);
    input_->lineEdit()->setCursorPosition(int(text.size()));
    references::PartialRef opened;
    opened.book = p.book;
    opened.chapter = p.chapter;
    opened.verse = p.verse;
    _enterReferenceMode(opened);
}

void ContextPassageSearchInput::_onSubmit(const QString& text) {
    const QString t = text.trimmed();
    auto& verses = container_.notifier(versesControllerProvider);
    if (t.isEmpty()) {
        if (container_.read(versesControllerProvider).previewVerse)
            spawn(verses.sendPreviewToLive());
        return;
    }
    phraseTimer_->stop();
    navTimer_->stop();
    navAction_ = {};
    QPointer<ContextPassageSearchInput> self(this);
    auto clearField = [self] {
        if (self)
            self->_clearField();
    };
    auto& search = container_.notifier(passageSearchProvider);
    if (const auto passage = references::parsePassage(t)) {
        search.clear();
        spawn(commitPassage(self, &container_, passage->book, passage->chapter, passage->verseStart,
                            passage->verseEnd, clearField));
    } else if (const auto p = references::parsePartialReference(t, true)) {
        search.clear();
        spawn(
            commitPassage(self, &container_, p->book, p->chapter, p->verse, p->verse, clearField));
    } else {
        spawn(commitPhrase(self, &container_, t, clearField));
    }
}

void ContextPassageSearchInput::_syncFromSearch() {
    const auto& s = container_.read(passageSearchProvider);
    const int previous = std::exchange(lastSyncSeq_, s.externalQueryCount);
    // Only a detection put into the search writes the field: the reset to 0
    // by a clear (also the one a typed reference causes) must not wipe what
    // the operator is typing.
    if (s.externalQueryCount == previous || s.externalQueryCount == 0)
        return;
    const QString query = s.lastQuery.value_or(QString());
    if (controller_->text() == query)
        return;
    controller_->setGhostText(QString());
    controller_->setText(query);
    input_->lineEdit()->setCursorPosition(int(query.size()));
}

void ContextPassageSearchInput::_clearField() {
    controller_->clear();
}

} // namespace qv::verse_context

#include "moc_context_search_input.cpp"
