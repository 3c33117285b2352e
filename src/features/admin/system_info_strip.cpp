/*
 * Shows either a caption or two pills that describe the detection and transcription set-up. The
 * strip listens to a provider of system info, and each new state decides which of the two is
 * visible and, when there is a value, fills the pills and their tooltip. In a pill the dot stands
 * for the key and the text for the model name, so the two can signal trouble independently. Text
 * colours are given as functions that build a style rule when called.
 */
#include "features/admin/system_info_strip.h"

#include "base/errors.h"
#include "core/ui/ink.h"
#include "features/admin/admin_look.h"
#include "features/admin/admin_repository.h"
#include "features/admin/admin_widgets.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv::admin {

namespace {

// Writes the alpha as a fraction with two decimals, so an alpha of 204 out of 255 becomes 0.80.
QString colorRule(const QColor& c) {
    return QStringLiteral("color: rgba(%1,%2,%3,%4);")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 2);
}

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    // A plain field: changing it does not repaint the dot, so the code that sets it must call
    // update() as well.
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect());
    }
};

} // namespace

// The dot is held as a plain QWidget because its class is local to this source file. The static
// casts below are valid only as long as dot_ is created here as a Dot.
SystemInfoPill::SystemInfoPill(QString label, QWidget* parent)
    : QWidget(parent), dot_(new Dot(this)), label_(new QLabel(label + QStringLiteral(": "), this)),
      model_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(dot_);
    row->addSpacing(6);
    row->addWidget(label_);
    row->addWidget(model_);
    // Not faded: the muted colour at 80 % read at 3.2:1 on the light look.
    ui::setLookStyleSheet(label_, [] { return colorRule(AdminColors::muted().now()); });
    QFont bold = model_->font();
    bold.setWeight(QFont::DemiBold);
    model_->setFont(bold);
}

void SystemInfoPill::set(const QString& model, bool keyLoaded) {
    keyLoaded_ = keyLoaded;
    static_cast<Dot*>(dot_)->color = keyLoaded ? AdminColors::green() : AdminColors::amber();
    dot_->update();
    // Must come before the style is set, since modelColor() decides from the text shown. A model
    // with no key loaded gives an amber dot beside normal text; an empty name gives amber text
    // whatever the key's state.
    model_->setText(model.isEmpty() ? QStringLiteral("(missing)") : model);
    ui::setLookStyleSheet(model_, [this] { return colorRule(modelColor()); });
}

QColor SystemInfoPill::dotColor() const {
    return static_cast<Dot*>(dot_)->color;
}
QString SystemInfoPill::modelText() const {
    return model_->text();
}
QColor SystemInfoPill::modelColor() const {
    return model_->text() == QLatin1String("(missing)")
               ? ui::accentText(AdminColors::amber().rgb()).now()
               : AdminColors::text().now();
}

// The pills are children of pills_, so pills_ has to stay declared before them in the class:
// members are initialised in that order. Hiding pills_ hides both pills together.
SystemInfoStrip::SystemInfoStrip(state::Container& container, QWidget* parent)
    : QWidget(parent), caption_(new QLabel(this)), pills_(new QWidget(this)),
      detection_(new SystemInfoPill(QStringLiteral("Detection"), pills_)),
      transcription_(new SystemInfoPill(QStringLiteral("Transcription"), pills_)) {
    setObjectName(QStringLiteral("systemInfoStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->addWidget(caption_);
    column->addWidget(pills_);
    auto* row = new WrapLayout(16, 4, pills_);
    row->addWidget(detection_);
    row->addWidget(transcription_);
    ui::setLookStyleSheet(caption_, [] { return colorRule(AdminColors::muted().now()); });

    container.listenWhile(
        this, adminSystemInfoProvider,
        [this](const state::AsyncValue<SystemInfo>& info) {
            // A value alone is not enough: while a reload is running, or after an error that still
            // carries an old value, the caption is shown instead. The pills keep their last
            // contents while hidden.
            const bool ready = !info.isLoading() && info.hasValue() && !info.hasError();
            pills_->setVisible(ready);
            caption_->setVisible(!ready);
            if (info.isLoading()) {
                caption_->setText(QStringLiteral("Loading system info…"));
            } else if (!ready) {
                caption_->setText(QStringLiteral("System info unavailable"));
            } else {
                const SystemInfo& v = info.value();
                detection_->set(v.geminiModel, v.geminiKeyLoaded);
                transcription_->set(v.deepgramModel, v.deepgramKeyLoaded);
                pills_->setToolTip(QStringLiteral("Env: ") + v.appEnv + QStringLiteral(" · SSM: ") +
                                   v.ssmPath);
            }
        },
        true);
}

// Asks isHidden(), not isVisible(), so the answer is right even before the strip's window is on
// screen.
QString SystemInfoStrip::caption() const {
    return caption_->isHidden() ? QString() : caption_->text();
}

} // namespace qv::admin

namespace qv::admin {
// Empty until the first value arrives; after that it keeps the last text, even while the pills are
// hidden.
QString SystemInfoStrip::pillsToolTip() const {
    return pills_->toolTip();
}
} // namespace qv::admin

#include "moc_system_info_strip.cpp"
