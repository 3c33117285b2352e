#pragma once

// The studio page: saved transcripts on the left, the generated material of
// the chosen ones on the right, with a grip between them that sets the split.

#include "features/studio/export/studio_export_run.h"
#include "features/studio/export/studio_export_service.h"
#include "platform/state/providers.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::studio {

// Where exports are written and how a written file is shown; seams for tests.
extern const state::Provider<ExportFolders> studioExportFoldersProvider;
extern const state::Provider<std::function<void(QString)>> studioRevealerProvider;

// The transcripts pane's width at the page's width (less the 8 px insets), or
// nothing below 880 px where the panes stack.
std::optional<double> transcriptsPaneWidth(double width, double split);

class TranscriptsPane : public QWidget {
    Q_OBJECT
public:
    TranscriptsPane(state::Container& container, QWidget* parent = nullptr);
    QToolButton* copyButton() const { return copy_; }
    QToolButton* deleteButton() const { return delete_; }
    QLabel* badge() const { return badge_; }
    void copySelection();

private:
    void redraw();
    QWidget* body(const state::AsyncValue<QList<StudioTranscript>>& list, const StudioState& state);

    state::Container& container_;
    QToolButton* copy_;
    QToolButton* delete_;
    QLabel* badge_;
    QVBoxLayout* bodyLayout_;
    QWidget* body_ = nullptr;
};

class GenerationPane : public QWidget {
    Q_OBJECT
public:
    GenerationPane(state::Container& container, QWidget* parent = nullptr);
    QWidget* tabBar() const { return tabBar_; }
    QWidget* activeBody() const { return body_; }
    QPushButton* exportButton(const QString& label) const;
    // Starts an export as the bar's buttons do.
    void runExport(ExportFormat format, ExportMode mode);

private:
    void redraw(const StudioState& state);

    state::Container& container_;
    QWidget* toastLayer_ = nullptr; // export messages, below the export bar
    QVBoxLayout* headerHost_;
    QVBoxLayout* bodyHost_;
    QWidget* header_ = nullptr;
    QWidget* tabBar_ = nullptr;
    QWidget* body_ = nullptr;
    QString headerKey_;
    std::optional<StudioPanel> bodyTab_;
};

class StudioPage : public QWidget {
    Q_OBJECT
public:
    explicit StudioPage(state::Container& container, QWidget* parent = nullptr);

    TranscriptsPane* transcriptsPane() const { return transcripts_; }
    GenerationPane* generationPane() const { return generation_; }
    ui::ColumnSplitGrip* grip() const { return grip_; }
    bool stacked() const { return stacked_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    double split() const;

    state::Container& container_;
    TranscriptsPane* transcripts_;
    GenerationPane* generation_;
    ui::ColumnSplitGrip* grip_;
    std::optional<double> pendingSplit_;
    bool stacked_ = false;
};

} // namespace qv::studio
