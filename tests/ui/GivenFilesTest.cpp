// SPDX-License-Identifier: GPL-3.0-or-later
// Files named on the command line: which of them the editor takes, which go
// to the File page, and what is made of the words of a command line.

#include "CommandLineFiles.h"
#include "PrivateDesktopSession.h"
#include "WindowFixture.h"

#include <QDir>
#include <QMenu>
#include <QtTest>

using velloquin::desktop::commandLineFiles;
using velloquin::desktop::handedOverFiles;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;
using velloquin::test::writeBytes;

// Each test function, and each data row, runs against a fresh WindowFixture: init builds and
// starts it and cleanup destroys it, so no window, editor text or Reopen entry carries over from
// one case to the next.
class GivenFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theEditorTakesWhatItCanLoadWhateverItsName_data();
    void theEditorTakesWhatItCanLoadWhateverItsName();
    void aMissingFileIsReportedAndNotListed_data();
    void aMissingFileIsReportedAndNotListed();
    void commandLineWordsBecomeAbsoluteFiles();
    void onlyAbsolutePathsAreTakenFromAHandOver();

private:
    // Declared before m_fixture, so the private session is built before any window and destroyed
    // after the last one; it is created with its secret service running.
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<WindowFixture> m_fixture;
};

// Qt Test calls init before every test function and every data row, so each row gets its own
// started window.
void GivenFilesTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->start();
}

// Resetting the pointer here closes the window before the next init makes another one.
void GivenFilesTest::cleanup() {
    m_fixture.reset();
}

// The content decides, not the name: "binary.txt" is refused because of its NUL byte, while
// "README" and "notes.md" are taken. The last row is a single line of 64 * 1024 + 1 = 65537 'x'
// bytes with no line break.
void GivenFilesTest::theEditorTakesWhatItCanLoadWhateverItsName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("text named .txt") << "letter.txt" << QByteArray("dear\r\nfriend") << true;
    QTest::newRow("text with another name") << "notes.md" << QByteArray("# notes\nmore") << true;
    QTest::newRow("text without an extension") << "README" << QByteArray("read me") << true;
    // The explicit lengths keep the embedded NUL bytes, which the const char* constructor alone
    // would stop at.
    QTest::newRow("binary") << "photo.jpg" << QByteArray("\xff\xd8\xff\0", 4) << false;
    QTest::newRow("binary named .txt") << "binary.txt" << QByteArray("a\0b", 3) << false;
    QTest::newRow("a line too long for the editor") << "long.log" << QByteArray(64 * 1024 + 1, 'x') << false;
}

// Writes the row's bytes under its name in the work folder, hands the path to openGivenFile, and
// checks whichever of the two outcomes the row expects.
void GivenFilesTest::theEditorTakesWhatItCanLoadWhateverItsName() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    WindowFixture& f = *m_fixture;
    const QString path = f.workPath(name);
    writeBytes(path, content);

    f.window().openGivenFile(path);

    // Neither outcome raises a dialog: a file the editor cannot hold is sent on to the File page,
    // not reported as an error.
    QCOMPARE(f.dialogs.texts(), QStringList());
    if (loaded) {
        // The editor is expected to show line breaks as LF: "dear\r\nfriend" must come back as
        // "dear\nfriend".
        QCOMPARE(f.editor()->toPlainText(), QString::fromUtf8(content).replace(QStringLiteral("\r\n"), "\n"));
        QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - ") + name);
        QCOMPARE(f.status(), name + QStringLiteral(" loaded..."));
        QCOMPARE(f.pages()->currentIndex(), 0);
    } else {
        // A refused file becomes the input of the File page (page index 1), and focus moves to the
        // output field so the user can name a destination next.
        QCOMPARE(f.field(QStringLiteral("txtInputFile"))->text(), path);
        QCOMPARE(f.pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), f.field(QStringLiteral("txtOutputFile")));
    }
    // In both outcomes the path becomes the first Reopen entry, with the "&0 " accelerator prefix.
    auto* reopen = f.find<QMenu>(QStringLiteral("mnuReopen"));
    QVERIFY(reopen->isEnabled());
    QCOMPARE(reopen->actions().front()->text(), QStringLiteral("&0 ") + path);
}

// The reason is expected in parentheses after the path; the "folder" row names a directory that
// the test itself creates.
void GivenFilesTest::aMissingFileIsReportedAndNotListed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such file") << "gone.txt"
                                  << "No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
}

void GivenFilesTest::aMissingFileIsReportedAndNotListed() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    WindowFixture& f = *m_fixture;
    // The folder is made in every row; in the "gone.txt" row it is simply not opened.
    QDir(f.workPath(QString())).mkdir(QStringLiteral("folder"));
    const QString path = f.workPath(name);
    // Text put in the editor first, so the test can show that a failed open leaves it as it was.
    f.editor()->setPlainText(QStringLiteral("kept"));

    f.window().openGivenFile(path);

    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Cannot open file %1 (%2).").arg(path, reason)});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("kept"));
    // Reopen stays disabled, so a path that could not be opened is never added to the menu.
    QVERIFY(!f.find<QMenu>(QStringLiteral("mnuReopen"))->isEnabled());
}

// Relative words are resolved against the current directory and absolute ones are kept, and the
// empty word yields no file. The first "--" ends option parsing, so "-dash" and a second "--"
// become files (here + "/-dash", here + "/--"). An unknown option before any "--" throws
// TUnknownOption.
void GivenFilesTest::commandLineWordsBecomeAbsoluteFiles() {
    const QString here = QDir::currentPath();
    QCOMPARE(commandLineFiles({QStringLiteral("my notes.txt"), QStringLiteral("/data/a"), QString()}),
             (QStringList{here + QStringLiteral("/my notes.txt"), QStringLiteral("/data/a")}));
    QCOMPARE(commandLineFiles({QStringLiteral("--"), QStringLiteral("-dash"), QStringLiteral("--")}),
             (QStringList{here + QStringLiteral("/-dash"), here + QStringLiteral("/--")}));
    QVERIFY_THROWS_EXCEPTION(velloquin::desktop::TUnknownOption, commandLineFiles({QStringLiteral("--open")}));
}

// A hand-over keeps only absolute paths in their order, spaces included; "relative.txt" and "--"
// are dropped rather than resolved or parsed.
void GivenFilesTest::onlyAbsolutePathsAreTakenFromAHandOver() {
    QCOMPARE(handedOverFiles({QStringLiteral("/home/me/a b.txt"), QStringLiteral("relative.txt"), QStringLiteral("--"),
                              QStringLiteral("/x")}),
             (QStringList{QStringLiteral("/home/me/a b.txt"), QStringLiteral("/x")}));
}

// QTEST_MAIN provides main(), and the .moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(GivenFilesTest)
#include "GivenFilesTest.moc"
