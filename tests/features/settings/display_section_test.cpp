/*
 * Drives the display section of the settings dialog through its widgets and checks the draft being
 * edited, the controls that show it and the pixels the preview draws. A click or a patch changes
 * the draft, refreshed() lets the widgets catch up, and the controls are then looked up again
 * before use. That order matters, because a control found before a change may since have been
 * replaced. Saved and live settings are separate from the draft, and several tests compare against
 * them to show what an edit must leave alone.
 */
#include "settings_fixture.h"

#include "core/ui/checkerboard_background.h"
#include "features/display_settings/display_fonts.h"
#include "core/ui/look.h"
#include "core/ui/quorvantis_input.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/settings/color_picker.h"
#include "features/settings/decoration_buttons.h"
#include "features/settings/display_preview.h"
#include "features/settings/display_section.h"
#include "features/verses/widgets/auto_fit_verse_column.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QSlider>

namespace qv::settings {
namespace {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;
using display_settings::TextAlign;
using display_settings::VerseVerticalAlign;

class DisplaySectionTest : public SettingsFixture {
protected:
    // These helpers search on each call instead of keeping pointers, which could dangle once a
    // change to the draft replaces the controls.
    DisplayPanel* panel() { return dialog->displayPanel(); }
    QWidget* rows() { return panel()->rows(); }
    QAbstractButton* button(const QString& name) { return named<QAbstractButton>(rows(), name); }
    void refreshed() {
        QApplication::processEvents();
        // processEvents alone does not deliver deferred deletions when no event loop is running.
        // Without this line, widgets released with deleteLater would still be there for findChild
        // to return in place of their successors.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void SetUp() override { dialog = open(); }

    // Points at the dialog now open. A test that closes it has to store the result of open() here
    // before using the helpers again.
    SettingsModal* dialog = nullptr;
};

TEST_F(DisplaySectionTest, SwitchingToTheReferenceShowsItsValuesAndItsPositionButtons) {
    EXPECT_NE(button("Upper third"), nullptr);
    EXPECT_NE(button("Verse text colour"), nullptr);
    // Entry 1 of the target box is the reference; the section starts on the verse, as the two
    // checks above show.
    choose(rows()->findChild<ui::QuorvantisDropdown*>("targetDropdown"), 1);
    refreshed();
    EXPECT_EQ(panel()->target(), StyleTarget::reference);
    EXPECT_EQ(button("Upper third"), nullptr);
    EXPECT_EQ(button("Lower third"), nullptr);
    ASSERT_NE(button("Reference above the verse"), nullptr);
    ASSERT_NE(button("Reference below the verse"), nullptr);
    EXPECT_NE(button("Reference colour"), nullptr);
    // The factory reference sits above the verse.
    EXPECT_TRUE(static_cast<SquareButton*>(button("Reference above the verse"))->isActive());
    auto* family = rows()->findChild<ui::QuorvantisDropdown*>("fontDropdown");
    EXPECT_EQ(family->value().toString(), dialog->draft().reference.fontFamily);
    // Choosing what to edit is only a change of view, so the draft still equals the saved
    // settings.
    EXPECT_EQ(dialog->draft(), dialog->saved());
}

TEST_F(DisplaySectionTest, BoldItalicUnderlineAndAlignmentWriteTheEditedStyle) {
    DisplaySettings s = dialog->draft();
    // 600 and 500 lie on either side of the limit for bold: at 600 the button is lit and a click
    // gives 400, at 500 a click gives 700.
    s.verse.fontWeight = 600;
    dialog->patch(s);
    refreshed();
    EXPECT_TRUE(static_cast<SquareButton*>(button("Bold"))->isActive());
    button("Bold")->click();
    refreshed();
    EXPECT_EQ(dialog->draft().verse.fontWeight, 400);
    // s is a copy, so it is taken again after the click. Patching with the older copy would bring
    // back the values from before it.
    s = dialog->draft();
    s.verse.fontWeight = 500;
    dialog->patch(s);
    refreshed();
    button("Bold")->click();
    refreshed();
    EXPECT_EQ(dialog->draft().verse.fontWeight, 700);
    // The old value is remembered so that the check holds whichever way the factory style is set.
    const bool italic = dialog->draft().verse.italic;
    button("Italic")->click();
    refreshed();
    EXPECT_EQ(dialog->draft().verse.italic, !italic);
    button("Align left")->click();
    refreshed();
    EXPECT_EQ(dialog->draft().verse.textAlign, TextAlign::left);
    button("Lower third")->click();
    refreshed();
    EXPECT_EQ(dialog->draft().verse.verticalAlign, VerseVerticalAlign::bottom);
    // The reference stayed as it was.
    EXPECT_EQ(dialog->draft().reference, dialog->saved().reference);

    s = dialog->draft();
    // Justified text has no button of its own, so none of the three may be lit.
    s.verse.textAlign = TextAlign::justify;
    dialog->patch(s);
    refreshed();
    for (const char* name : {"Align left", "Align centre", "Align right"})
        EXPECT_FALSE(static_cast<SquareButton*>(button(name))->isActive()) << name;
}

TEST_F(DisplaySectionTest, AnUnknownWeightLeavesTheClosedBoxEmptyAndTheRestWorks) {
    DisplaySettings s = dialog->draft();
    // Neither this weight nor this family is on offer, so the boxes have no entry to show. They
    // display an empty text rather than a wrong entry, and choosing entry 3 still writes its
    // weight, 800.
    s.verse.fontWeight = 300;
    s.verse.fontFamily = QStringLiteral("Comic Neue");
    dialog->patch(s);
    refreshed();
    EXPECT_EQ(rows()->findChild<ui::QuorvantisDropdown*>("weightDropdown")->selectedDisplay(), "");
    EXPECT_EQ(rows()->findChild<ui::QuorvantisDropdown*>("fontDropdown")->selectedDisplay(), "");
    choose(rows()->findChild<ui::QuorvantisDropdown*>("weightDropdown"), 3);
    refreshed();
    EXPECT_EQ(dialog->draft().verse.fontWeight, 800);
}

TEST_F(DisplaySectionTest, TheSizePickerShowsTheNearestPresetAndWritesAChosenOne) {
    DisplaySettings s = dialog->draft();
    // 89 is nearer to 80 than to 100, so the picker says S while the draft keeps the exact size.
    s.verse.size = 89;
    dialog->patch(s);
    refreshed();
    auto* picker = rows()->findChild<SizePicker*>();
    EXPECT_EQ(picker->presetName(), "S");
    picker->toggle();
    ASSERT_NE(picker->menu(), nullptr);
    QStringList entries;
    for (QLabel* l : picker->menu()->findChildren<QLabel*>())
        entries << l->text();
    EXPECT_EQ(entries,
              (QStringList{QString::fromUtf8("S  ·  80px"), QString::fromUtf8("M  ·  100px"),
                           QString::fromUtf8("L  ·  120px"), QString::fromUtf8("XL  ·  140px")}));
    picker->toggle();
    // Closing may take a moment, so a menu that is gone and one that is on its way out both count
    // as closed.
    EXPECT_TRUE(picker->menu() == nullptr || picker->menu()->isClosing());
    picker->toggle();
    click(named(picker->menu(), "XL"));
    refreshed();
    EXPECT_EQ(dialog->draft().verse.size, 140);
    // The picker is searched for again because the chosen size changed the draft and the earlier
    // pointer may be stale.
    EXPECT_EQ(rows()->findChild<SizePicker*>()->presetName(), "XL");
}

TEST_F(DisplaySectionTest, ATypedHexColourIsOpaqueAndShownInUpperCase) {
    choose(rows()->findChild<ui::QuorvantisDropdown*>("targetDropdown"), 1);
    refreshed();
    auto* shadow = rows()->findChild<ShadowButton*>();
    ASSERT_NE(shadow, nullptr);
    auto* colour = static_cast<ColorSwatchButton*>(button("Reference colour"));
    ModalLayer* popup = colour->openPicker();
    ASSERT_NE(popup, nullptr);
    auto* picker = popup->findChild<ColorPickerPopover*>();
    QLineEdit* field = picker->hexField()->lineEdit();
    // Too short, too long and not a hex digit: commitHex leaves such text in the field as typed
    // and does not touch the draft.
    for (const char* ignored : {"abc", "1234567", "12345G"}) {
        field->setText(QString::fromLatin1(ignored));
        picker->commitHex();
        EXPECT_EQ(field->text(), QString::fromLatin1(ignored));
    }
    EXPECT_EQ(dialog->draft(), dialog->saved());
    field->setText(QStringLiteral(" 0a0b0c "));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the results can be checked right away. The
    // text is trimmed, shown in upper case with a #, and stored with the opacity byte 0xFF in
    // front.
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(field->text(), "#0A0B0C");
    EXPECT_EQ(dialog->draft().reference.color, 0xFF0A0B0Cu);
    EXPECT_EQ(picker->current(), 0xFF0A0B0Cu);
    popup->dismiss();
}

TEST_F(DisplaySectionTest, TheShadowSliderWritesAtOnceAndATranslucentColourMarksNoSwatch) {
    DisplaySettings s = dialog->draft();
    s.verse.shadowSize = 0;
    // Black with an opacity byte of 0xB3. The offered colours include opaque black, 0xFF000000, so
    // a comparison that ignored opacity would wrongly mark that swatch below.
    s.verse.shadowColor = 0xB3000000;
    dialog->patch(s);
    refreshed();
    auto* shadow = rows()->findChild<ShadowButton*>();
    EXPECT_EQ(shadow->accessibleName(), QString::fromUtf8("Shadow — off"));
    ModalLayer* popup = shadow->openPicker();
    auto* content = popup->findChild<ShadowPopoverContent*>();
    EXPECT_EQ(content->valueLabel()->text(), "Off");
    for (GridSwatch* swatch : content->palette()->swatches())
        EXPECT_FALSE(swatch->isSelected());
    // The slider reports its new value during setValue, so the label and the draft are checked
    // without running the event loop first.
    content->slider()->setValue(3);
    EXPECT_EQ(content->valueLabel()->text(), "3px");
    EXPECT_EQ(dialog->draft().verse.shadowSize, 3);
    refreshed();
    // The button is looked up again, while content still belongs to the popup that has stayed open
    // through the refresh.
    EXPECT_EQ(rows()->findChild<ShadowButton*>()->accessibleName(),
              QString::fromUtf8("Shadow — 3px"));
    // The popup was opened when the size was still 0. A click here has to build on the current
    // draft; starting from the settings at opening time would write the 0 back.
    click(content->palette()->swatches().at(0));
    EXPECT_EQ(dialog->draft().verse.shadowColor, 0xFFBAE6FDu);
    // The colour came on top of the size, not instead of it.
    EXPECT_EQ(dialog->draft().verse.shadowSize, 3);
    popup->dismiss();
}

TEST_F(DisplaySectionTest, TheBackgroundButtonAndThePillSwitchTheMode) {
    auto* bg = static_cast<ColorSwatchButton*>(button("Background colour"));
    ModalLayer* popup = bg->openPicker();
    click(popup->findChild<ColorPickerPopover*>()->palette()->swatches().at(16));
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::solid);
    EXPECT_EQ(dialog->draft().bgColor, 0xFF0EA5E9u);
    popup->dismiss();
    refreshed();
    auto* decoration = rows()->findChild<DecorationControls*>();
    // The actions are called directly rather than through clicks, on a DecorationControls searched
    // for anew each time because the previous call may have led to its replacement.
    decoration->actions().onTransparent();
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::transparent);
    refreshed();
    rows()->findChild<DecorationControls*>()->actions().onSolid();
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::solid);
    refreshed();
    rows()->findChild<DecorationControls*>()->actions().onToggleFit();
    EXPECT_EQ(dialog->draft().bgFitMode, display_settings::BgFitMode::fit);
    refreshed();
    auto* pill = rows()->findChild<backgrounds::BgImagePillButton*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->activeSquare(), backgrounds::BgImagePillButton::Square::colour);
    // No image chosen yet: the image square opens the library; closing it
    // without a pick leaves the draft alone.
    const DisplaySettings beforeLibrary = dialog->draft();
    rows()->findChild<DecorationControls*>()->actions().onImage();
    // The library is opened and answered through the event loop, so events have to run before the
    // calls are counted.
    QApplication::processEvents();
    EXPECT_EQ(pickerCalls, 1);
    EXPECT_EQ(dialog->draft(), beforeLibrary);

    backgrounds::BackgroundImage picture;
    picture.id = QStringLiteral("i1");
    picture.url = QStringLiteral("https://img.example/hills.jpg");
    // The draft is on fit after the toggle above, so the hint "fill" shows that a pick sets the
    // way the image fits as well as the image itself.
    nextPick = media::PickedBackground{.image = picture, .fitHint = QStringLiteral("fill")};
    rows()->findChild<DecorationControls*>()->actions().onChooseImage();
    QApplication::processEvents();
    EXPECT_EQ(pickerCalls, 2);
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::image);
    EXPECT_EQ(dialog->draft().bgImageUrl, picture.url);
    EXPECT_EQ(dialog->draft().bgFitMode, display_settings::BgFitMode::fill);
    refreshed();
    // Back to the colour, then the image square brings the image back
    // without the library.
    rows()->findChild<DecorationControls*>()->actions().onSolid();
    refreshed();
    rows()->findChild<DecorationControls*>()->actions().onImage();
    EXPECT_EQ(pickerCalls, 2);
    EXPECT_EQ(dialog->draft().bgMode, BackgroundMode::image);
    // Nothing was saved, so the live settings are still on the solid colour while the draft shows
    // the image.
    EXPECT_EQ(live().bgMode, BackgroundMode::solid);
}

TEST_F(DisplaySectionTest, ThePreviewDrawsTheSampleWithTheWorkingCopy) {
    DisplaySettings s = dialog->draft();
    s.bgMode = BackgroundMode::transparent;
    s.verse.size = 120;
    s.verse.color = 0xFFFDE047;
    dialog->patch(s);
    refreshed();
    PreviewPicture* picture = panel()->preview()->picture();
    EXPECT_EQ(picture->settings(), s);
    QImage image(picture->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory, so it is cleared before drawing; leftover values could
    // otherwise be counted as painted pixels.
    image.fill(Qt::transparent);
    picture->render(&image);
    // Drawn by the live screen's renderer, which fits the sample.
    const auto& in = picture->sample()->inputs();
    EXPECT_EQ(in.reference, "John 3:16 (KJV)");
    EXPECT_TRUE(in.verseText.startsWith("For God so loved the world"));
    // These are the values handed to the renderer before it fits the text: the size as set, 120,
    // and the smallest sizes allowed for verse and reference.
    EXPECT_EQ(in.verseStyle.fontSize, 120);
    EXPECT_EQ(in.verseStyle.height, 1.25);
    EXPECT_EQ(in.minVerseFontSize, 36);
    EXPECT_EQ(in.minReferenceFontSize, 32);
    EXPECT_EQ(in.gap, 24);
    // The checkerboard's two greys and the yellow verse.
    int light = 0, yellow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // The flat grey is compared exactly. The yellow is counted by range because the edges
            // of letters are blended; the verse colour itself is 253, 224, 71 and lies inside the
            // limits.
            light += px == ui::CheckerboardBackground::kLightColor;
            yellow += qRed(px) > 200 && qGreen(px) > 180 && qBlue(px) < 120;
        }
    EXPECT_GT(light, 1000);
    EXPECT_GT(yellow, 50);
}

TEST_F(DisplaySectionTest, ThePreviewShowsShadowsAndUnderlineAndAVideoAsItsColour) {
    // White text with a red shadow on a dark blue video background.
    DisplaySettings s = dialog->draft();
    s.bgMode = BackgroundMode::video;
    s.bgColor = 0xFF102040;
    s.bgVideoPosterPath = QStringLiteral("/nowhere/poster.png");
    // Full dimming on purpose: a dim layer over the colour would change it, and the exact match
    // for blue below would fail.
    s.bgVideoDimPct = 100;
    s.verse.color = 0xFFFFFFFF;
    s.verse.shadowColor = 0xFFFF0000;
    s.verse.shadowSize = 8;
    // Draws the preview with or without the underline and returns the number of white pixels. s is
    // captured by reference, so both runs use the same settings apart from the underline.
    auto count = [&](bool underline) {
        s.verse.underline = underline;
        dialog->patch(s);
        refreshed();
        PreviewPicture* picture = panel()->preview()->picture();
        QImage image(picture->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        picture->render(&image);
        int red = 0, white = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red and white are counted by range because text and shadow have soft edges,
                // while the background is flat and has to match 0x102040 exactly.
                red += c.red() > 120 && c.green() < 90 && c.blue() < 90;
                white += c.red() > 230 && c.green() > 230 && c.blue() > 230;
                blue += c.red() == 0x10 && c.green() == 0x20 && c.blue() == 0x40;
            }
        // The background is the colour, neither the poster nor its dim layer.
        EXPECT_GT(blue, image.width() * image.height() / 2) << underline;
        EXPECT_GT(red, 50) << underline;
        return white;
    };
    // The underline has the white of the text, so it must add more than 40 white pixels. Measuring
    // against a plain run avoids a fixed number that would depend on the font.
    const int plain = count(false);
    EXPECT_GT(count(true), plain + 40);
}

// The closed family and weight boxes write the chosen family in itself, at
// the chosen weight, size 14: drawn apart from the same box with plain labels.
TEST_F(DisplaySectionTest, TheClosedFamilyAndWeightBoxesAreWrittenInTheChosenFamily) {
    // As the program does at start-up.
    display_settings::loadDisplayFonts();
    // Two pairs of family and weight, so that a box stuck on one fixed font cannot pass.
    for (const auto& [familyName, weightValue] :
         {std::pair{"Playfair Display", 900}, std::pair{"Poppins", 600}}) {
        SCOPED_TRACE(familyName);
        const QString chosen = QString::fromLatin1(familyName);
        DisplaySettings s = dialog->draft();
        s.verse.fontFamily = chosen;
        s.verse.fontWeight = weightValue;
        dialog->patch(s);
        refreshed();
        for (const char* name : {"fontDropdown", "weightDropdown"}) {
            SCOPED_TRACE(name);
            auto* box = rows()->findChild<ui::QuorvantisDropdown*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr);
            const std::optional<QFont> font = box->selectedFont();
            // The font is dereferenced below, so an empty optional has to end the test here.
            ASSERT_TRUE(font);
            EXPECT_EQ(font->family(), chosen);
            // QFont repeats the family it was asked for, while QFontInfo names the one really
            // used. This fails if the family is not loaded and Qt substitutes another.
            EXPECT_EQ(QFontInfo(*font).family(), chosen);
            if (QLatin1String(name) == QLatin1String("weightDropdown"))
                EXPECT_EQ(font->weight(), weightValue);
            // The same box with labels only, drawn in the dialog's own font.
            std::vector<ui::DropdownItem> plain = box->items();
            for (ui::DropdownItem& item : plain)
                item.font.reset();
            // A second box with the same entries and value but no item fonts. Its builder keeps a
            // pointer to box, which is fine because bare is gone at the end of this loop round,
            // before the next patch.
            ui::QuorvantisDropdown bare(plain, box->value(), {});
            bare.setSelectedItemBuilder([box] {
                std::vector<QString> labels;
                for (const ui::DropdownItem& item : box->items())
                    labels.push_back(item.label);
                return labels;
            });
            // Images of different sizes compare as unequal whatever they show, so the sizes have
            // to match for the last check to say something about the font.
            bare.resize(box->size());
            const QImage drawn = box->grab().toImage();
            const QImage labelsOnly = bare.grab().toImage();
            ASSERT_EQ(drawn.size(), labelsOnly.size());
            EXPECT_NE(drawn, labelsOnly);
        }
    }
}

// Renders the dialog over its window to a PNG for a look by eye; each
// section draws a picture of its own over the window.
TEST_F(DisplaySectionTest, RendersToAnImage) {
    std::vector<QImage> shots;
    for (bool dark : {true, false}) {
        // The look is installed before the dialog is opened again, so the dialog of this round is
        // created under it.
        ui::installLook(dark);
        dialog->closeDialog();
        dialog = open();
        QApplication::processEvents();
        const QString dir = QDir::tempPath() + QStringLiteral("/settings-dialog-shots");
        QDir().mkpath(dir);
        for (int section : {0, 1, 2}) {
            dialog->setSection(section);
            refreshed();
            QApplication::processEvents();
            QImage shot(window.size(), QImage::Format_ARGB32_Premultiplied);
            // A known colour under everything lets the count below tell painted pixels from
            // untouched ones.
            shot.fill(QColor(0xFF0F172A));
            window.render(&shot);
            EXPECT_TRUE(shot.save(QStringLiteral("%1/%2-section-%3.png")
                                      .arg(dir, dark ? "dark" : "light")
                                      .arg(section)));
            // The dialog covers much of the window, with text and controls
            // on it (many colours), and differs from the other sections.
            int painted = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2) {
                    const QRgb c = shot.pixel(x, y);
                    painted += c != QColor(0xFF0F172A).rgb();
                    colours.insert(c);
                }
            // Every second pixel in both directions is sampled, a quarter of the picture, and a
            // tenth of those must be painted. At 1000 by 800 that means more than 20000 of 200000
            // samples.
            EXPECT_GT(painted, shot.width() * shot.height() / 4 / 10) << section;
            EXPECT_GT(colours.size(), 30) << section;
            for (const QImage& other : shots)
                EXPECT_NE(shot, other) << section;
            shots.push_back(shot);
        }
        // The shadow button is in this section, and shots.front() is its picture, so the picker
        // shots below differ from it only if a picker is visible.
        dialog->setSection(0);
        refreshed();
        for (bool colour : {true, false}) {
            ModalLayer* picker = colour ? dialog->openBgColorPicker()
                                        : rows()->findChild<ShadowButton*>()->openPicker();
            QApplication::processEvents();
            QImage shot(window.size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(QColor(0xFF0F172A));
            window.render(&shot);
            EXPECT_TRUE(shot.save(QStringLiteral("%1/%2-%3.png")
                                      .arg(dir, dark ? "dark" : "light",
                                           colour ? "colour-picker" : "shadow-picker")));
            // The picker shows over the section.
            EXPECT_NE(shot, shots.front()) << (colour ? "colour" : "shadow");
            // Closed before the next round, so that the shadow picker is not drawn together with
            // the colour picker.
            picker->dismiss();
        }
        // Sections are compared within one look only, and front() has to be section 0 of the look
        // being drawn.
        shots.clear();
    }
}

} // namespace
} // namespace qv::settings
