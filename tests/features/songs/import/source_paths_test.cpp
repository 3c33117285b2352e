/*
 * Checks where the song import looks for other programs' libraries and what the user is told when
 * nothing is there. The path tests feed SongSourcePaths a fixed set of environment variables, so
 * the expected folders do not depend on the machine, and compile different expectations for
 * Windows and for other systems. The dialog tests check the title and body texts, then open the
 * real dialog and answer it from a queued callback. A path found by the first part, or its
 * absence, is what the dialog's body text is built from.
 */
#include "features/songs/import/song_source_search.h"
#include "features/songs/import/source_not_found_dialog.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

// A name missing from the map comes back as nullopt, not as an empty string, so a test can tell an
// unset variable from one set to nothing.
class Variables final : public SongImportEnvironment {
public:
    explicit Variables(QHash<QString, QString> values) : values_(std::move(values)) {}
    std::optional<QString> variable(const QString& name) const override {
        if (!values_.contains(name))
            return std::nullopt;
        return values_.value(name);
    }
    QStringList driveRoots() const override { return {}; }
    qint64 nowMs() const override { return 0; }

private:
    QHash<QString, QString> values_;
};

TEST(SongSourcePaths, DefaultFoldersFromTheHomeFolder) {
    // Both variables are set to show that HOME wins: the paths expected below start with /home/op
    // and USERPROFILE is not used.
    const Variables home({{"HOME", "/home/op"}, {"USERPROFILE", "/ignored"}});
    EXPECT_FALSE(SongSourcePaths::defaultPathFor(SongSource::manual, home));
    // EasyWorship does get a default path from these variables, as the checks below show, so false
    // here means that the folder is not on the disk.
    EXPECT_FALSE(SongSourcePaths::defaultPathExists(SongSource::easyworship, home));
#ifdef Q_OS_WIN
    // The home folder is used as given and only the appended parts bring backslashes, hence the
    // mixed separators.
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::propresenter, home),
              QString("/home/op\\Documents\\ProPresenter\\Libraries"));
    // None of EasyWorship's folders exists: the first is named.
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::easyworship, home),
              QString("C:\\Users\\Public\\Documents\\Softouch\\Easyworship\\Default\\v6.1\\"
                      "Databases\\Data"));
    // With HOME unset, USERPROFILE supplies the home folder.
    const Variables profile({{"USERPROFILE", "C:\\Users\\op"}});
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::freeshow, profile),
              QString("C:\\Users\\op\\Documents\\FreeShow"));
#else
    // The platform's own folders and separators, never a Windows path.
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::propresenter, home),
              QString("/home/op/Documents/ProPresenter/Libraries"));
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::freeshow, home),
              QString("/home/op/Documents/FreeShow"));
    // None of the candidate folders exists here, so the one under the documents folder is named.
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::easyworship, home),
              QString("/home/op/Documents/Softouch/Easyworship/Default/v6.1/Databases/Data"));

    // XDG_DOCUMENTS_DIR replaces the "Documents" folder under HOME, so a translated folder name
    // such as "Dokumente" is respected.
    const Variables desktop({{"HOME", "/home/op"},
                             {"XDG_DOCUMENTS_DIR", "/home/op/Dokumente"},
                             {"XDG_CONFIG_HOME", "/home/op/cfg"}});
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::freeshow, desktop),
              QString("/home/op/Dokumente/FreeShow"));
    EXPECT_EQ(sourceNotFoundBody(SongSource::propresenter, SongSourcePaths::defaultPathFor(
                                                               SongSource::propresenter, desktop)),
              "We looked in:\n/home/op/Dokumente/ProPresenter/Libraries");

    // An EasyWorship library kept under the configuration folder is found there.
    QTemporaryDir scratch;
    // The folder is really created, since the choice between EasyWorship's candidates depends on
    // which of them exists.
    const QString data = scratch.path() + "/cfg/Softouch/Easyworship/Default/v6.1/Databases/Data";
    ASSERT_TRUE(QDir().mkpath(data));
    // XDG_DOCUMENTS_DIR is left out and the scratch folder has no "Documents", so only the
    // candidate under cfg can be found.
    const Variables copied(
        {{"HOME", scratch.path()}, {"XDG_CONFIG_HOME", scratch.path() + "/cfg"}});
    EXPECT_EQ(SongSourcePaths::defaultPathFor(SongSource::easyworship, copied), data);
    EXPECT_TRUE(SongSourcePaths::defaultPathExists(SongSource::easyworship, copied));
    for (SongSource s : {SongSource::propresenter, SongSource::easyworship, SongSource::freeshow})
        EXPECT_FALSE(SongSourcePaths::defaultPathFor(s, desktop)->contains('\\'));
#endif
}

TEST(SongSourcePaths, WithoutAHomeFolderThereIsNoDefault) {
    // A variable is set, but not one that names a home folder, and that alone gives no default for
    // these sources.
    const Variables none({{"PROGRAMDATA", "C:\\ProgramData"}});
    for (SongSource s : {SongSource::propresenter, SongSource::easyworship, SongSource::freeshow})
        EXPECT_FALSE(SongSourcePaths::defaultPathFor(s, none));
    // Without a path the body changes to another sentence instead of showing an empty "We looked
    // in:" line.
    EXPECT_EQ(sourceNotFoundBody(SongSource::freeshow, std::nullopt),
              "We don't have a default install path for FreeShow on this OS.");
}

// Without drive letters the search starts at the home folder.
TEST(SongSourcePaths, TheSystemsRoots) {
    const QStringList roots = SystemSongImportEnvironment().driveRoots();
    ASSERT_FALSE(roots.isEmpty());
#ifdef Q_OS_WIN
    // 24 roots starting at C: match the letters C to Z.
    EXPECT_EQ(roots.front(), "C:\\");
    EXPECT_EQ(roots.size(), 24);
#else
    EXPECT_EQ(roots.front(), QDir::homePath());
#endif
}

TEST(SourceNotFoundDialog, TextsAndAnswers) {
    EXPECT_EQ(sourceNotFoundTitle(SongSource::easyworship), "EasyWorship library not found");
    EXPECT_EQ(sourceNotFoundBody(SongSource::propresenter, QString("D:\\PP")),
              "We looked in:\nD:\\PP");
    const Variables home({{"HOME", "/home/op"}});
    // The dialog call returns only once it is answered, so the answer has to be queued first. The
    // zero timer fires when the dialog's event loop starts running.
    const auto answerWith = [&](const QString& button) {
        QTimer::singleShot(0, [button] {
            // The dialog is created inside the function under test, which hands out no pointer, so
            // it is looked up among the open windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<SourceNotFoundDialog*>(w)) {
                    // An empty text stands for closing the window without pressing a button.
                    if (button.isEmpty())
                        dialog->close();
                    for (auto* b : dialog->findChildren<QPushButton*>())
                        if (b->text() == button)
                            b->click();
                }
        });
        return showSourceNotFoundDialog(SongSource::freeshow, home);
    };
    // The text must equal the button's exactly, including the single ellipsis character. Otherwise
    // nothing is clicked and the dialog stays open.
    EXPECT_TRUE(answerWith("Choose folder…"));
    EXPECT_FALSE(answerWith("Cancel"));
    EXPECT_FALSE(answerWith("")) << "dismissed";
}

TEST(SourceNotFoundDialog, ShowsThePathAsPlainText) {
    SourceNotFoundDialog dialog(SongSource::propresenter, QString("<b>C:\\PP</b>"));
    auto* body = dialog.findChild<QLabel*>("body");
    ASSERT_TRUE(body);
    // This is the check that matters for display: text() returns the tags unchanged in any format,
    // but under QLabel's automatic format they could be rendered as bold.
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
    EXPECT_EQ(body->text(), "We looked in:\n<b>C:\\PP</b>");
}

} // namespace
} // namespace qv::songs
