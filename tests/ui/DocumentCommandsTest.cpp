// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's document commands on the real window: captions, status texts,
// refusals, the overwrite question, encodings and dropped files.

#include "PrivateDesktopSession.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

using velloquin::test::PrivateDesktopSession;
using velloquin::test::readBytes;
using velloquin::test::WindowFixture;
using velloquin::test::writeBytes;

class DocumentCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so each starts with a new window and an empty
    // dialog log.
    void init();
    void cleanup();

    void newEmptiesTheDocument();
    void cancellingOpenKeepsEverything();
    void openLoadsTextDocumentsAndSendsOtherFilesToTheFilePage_data();
    void openLoadsTextDocumentsAndSendsOtherFilesToTheFilePage();
    void openingTheSameFileTwiceListsItOnce();
    void saveAsksBeforeOverwritingAndWritesCrLf();
    void saveNeedsTwoCharactersAndAPath();
    void legacyDocumentKeepsItsBytes();
    void reopenOfAMissingFileLeavesTheEditor();
    void drops_data();
    void drops();
    void aDroppedFileBecomesTheDocument();
    void aNewInputOnTheFilePageEmptiesItsOutput_data();
    void aNewInputOnTheFilePageEmptiesItsOutput();
    void caretPosition();
    void aFileTheEditorDidNotLoadLeavesTheDocumentAsItWas_data();
    void aFileTheEditorDidNotLoadLeavesTheDocumentAsItWas();
    void replacingTheTextIsOneUndoStep_data();
    void replacingTheTextIsOneUndoStep();
    void aFinalLineBreakMakesNoEmptyLineAndIsSavedBack();
    void everyLineSeparatorIsALineBreak();
    void aFileDroppedOnAPathFieldGivesItsPath();

private:
    // Drops files on `target`, or on the editor.
    void drop(const QStringList& paths, QWidget* target = nullptr);
    // Writes a file into the work folder and opens it with File > Open; returns its path.
    QString openDocument(const QString& name, const QByteArray& content);

    // Constructed before m_fixture, and alive across every init and cleanup.
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<WindowFixture> m_fixture;
};

void DocumentCommandsTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->start();
}

void DocumentCommandsTest::cleanup() {
    m_fixture.reset();
}

// Sends a drag-enter and then a drop straight to the target, with no real drag. Both events must
// be accepted, or the helper fails the calling test.
void DocumentCommandsTest::drop(const QStringList& paths, QWidget* target) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    // The editor's drops are sent to its viewport, the widget that shows the text.
    target = target != nullptr ? target : m_fixture->editor()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    QVERIFY(event.isAccepted());
}

// With a path queued, the Open dialog returns it at once. The callers check the editor right after
// trigger returns.
QString DocumentCommandsTest::openDocument(const QString& name, const QByteArray& content) {
    const QString path = m_fixture->workPath(name);
    writeBytes(path, content);
    m_fixture->dialogs.fileAnswers.push_back(path);
    m_fixture->trigger(QStringLiteral("mnuOpen"));
    return path;
}

// A fresh window shows the bare caption. New gives "[new file]" and clears both the text and the
// status line.
void DocumentCommandsTest::newEmptiesTheDocument() {
    WindowFixture& f = *m_fixture;
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin"));
    f.editor()->setPlainText(QStringLiteral("old"));
    f.trigger(QStringLiteral("mnuNew"));
    QCOMPARE(f.editor()->toPlainText(), QString());
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - [new file]"));
}

// No path is queued, so the Open dialog is cancelled, though it is still logged with its title.
// Nothing was opened, so the Reopen menu stays disabled.
void DocumentCommandsTest::cancellingOpenKeepsEverything() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("my unsaved words"));
    f.trigger(QStringLiteral("mnuOpen"));
    QCOMPARE(f.dialogs.boxes.front().title, QStringLiteral("Open File"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("my unsaved words"));
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin"));
    QVERIFY(!f.find<QMenu>(QStringLiteral("mnuReopen"))->isEnabled());
}

// The rows show these rules. A path with .txt in any case and anywhere, even in a folder name,
// loads. NUL bytes or a line over 65536 characters send even a .txt file to the File page. The
// status names only the file name.
void DocumentCommandsTest::openLoadsTextDocumentsAndSendsOtherFilesToTheFilePage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("status");
    QTest::newRow("text document, any case")
        << "notes.TxT" << QByteArray("one\r\ntwo\nthree") << true << "notes.TxT loaded...";
    QTest::newRow(".txt anywhere in the path") << "a.txt.d/x.bin" << QByteArray("inside") << true << "x.bin loaded...";
    QTest::newRow("picture") << "photo.jpg" << QByteArray("\xff\xd8\xff") << false
                             << "photo.jpg has no .txt in its name: put on the File page...";
    QTest::newRow("text without a known extension") << "notes.arm" << QByteArray("plain words") << false
                                                    << "notes.arm has no .txt in its name: put on the File page...";
    QTest::newRow("text document with NUL bytes")
        << "binary.txt" << QByteArray("a\0b", 3) << false << "binary.txt holds binary data: put on the File page...";
    // A short first line is followed by 64*1024+1 = 65537 characters, one over the limit.
    QTest::newRow("text document with a very long line")
        << "long.txt" << (QByteArray("short\r\n") + QByteArray(64 * 1024 + 1, 'x')) << false
        << "long.txt has a line longer than 65536 characters: put on the File page...";
    // Exactly 64*1024 = 65536 characters still loads.
    QTest::newRow("the longest line the editor takes")
        << "long enough.txt" << QByteArray(64 * 1024, 'x') << true << "long enough.txt loaded...";
}

void DocumentCommandsTest::openLoadsTextDocumentsAndSendsOtherFilesToTheFilePage() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QFETCH(QString, status);
    WindowFixture& f = *m_fixture;
    const QString path = f.workPath(name);
    // mkpath creates the a.txt.d folder that the second row needs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeBytes(path, content);
    f.dialogs.fileAnswers.push_back(path);
    f.trigger(QStringLiteral("mnuOpen"));

    // A file the editor did not load does not become the document.
    QCOMPARE(f.window().windowTitle(),
             loaded ? QStringLiteral("Velloquin - ") + QFileInfo(path).fileName() : QStringLiteral("Velloquin"));
    QCOMPARE(f.status(), status);
    if (loaded) {
        // The file's CRLF shows as '\n' in the editor, and the expected text decodes the rest as
        // UTF-8.
        QCOMPARE(f.editor()->toPlainText(), QString::fromUtf8(content).replace(QStringLiteral("\r\n"), "\n"));
        QCOMPARE(f.pages()->currentIndex(), 0);
    } else {
        // A file that is not loaded becomes the File page's input. That page is shown, and the
        // output field gets the focus.
        QCOMPARE(f.field(QStringLiteral("txtInputFile"))->text(), path);
        QCOMPARE(f.pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), f.field(QStringLiteral("txtOutputFile")));
    }
    // Loaded or not, the file heads the Reopen menu, numbered from &0.
    auto* reopen = f.find<QMenu>(QStringLiteral("mnuReopen"));
    QVERIFY(reopen->isEnabled());
    QCOMPARE(reopen->actions().front()->text(), QStringLiteral("&0 ") + path);
}

void DocumentCommandsTest::openingTheSameFileTwiceListsItOnce() {
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("a.txt")), "a");
    writeBytes(f.workPath(QStringLiteral("b.txt")), "b");
    // After a, b, a the menu holds two entries, since the repeat adds none. back() reopens a, so
    // opening a listed file again does not move it ahead of b.
    for (const char* name : {"a.txt", "b.txt", "a.txt"}) {
        f.dialogs.fileAnswers.push_back(f.workPath(QString::fromLatin1(name)));
        f.trigger(QStringLiteral("mnuOpen"));
    }
    const auto items = f.find<QMenu>(QStringLiteral("mnuReopen"))->actions();
    QCOMPARE(items.size(), 2);

    // A recent file opens whatever the editor holds, and keeps the page.
    f.editor()->setPlainText(QStringLiteral("replaced"));
    items.back()->trigger();
    // QTRY_COMPARE polls, because the reopened text may arrive after trigger returns.
    QTRY_COMPARE(f.editor()->toPlainText(), QStringLiteral("a"));
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - a.txt"));
}

void DocumentCommandsTest::saveAsksBeforeOverwritingAndWritesCrLf() {
    WindowFixture& f = *m_fixture;
    const QString path = openDocument(QStringLiteral("letter.txt"), "old");
    f.editor()->setPlainText(QStringLiteral("Dear Ann,\n\nsee you.\n"));

    // Clears the Open box from the log, so only Save's question is compared.
    f.dialogs.clear();
    // Even the document's own file asks before it is replaced, and No leaves its bytes alone.
    f.dialogs.confirmAnswers.push_back(false);
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?").arg(path)});
    QCOMPARE(readBytes(path), QByteArray("old"));

    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuSave"));
    // Each '\n' is written as CRLF, the final one included.
    QCOMPARE(readBytes(path), QByteArray("Dear Ann,\r\n\r\nsee you.\r\n"));
    QCOMPARE(f.status(), QStringLiteral("letter.txt saved..."));
    // Only letter.txt is in the folder: Save leaves no backup or temporary file.
    QCOMPARE(QDir(f.workPath(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"letter.txt"});
}

void DocumentCommandsTest::saveNeedsTwoCharactersAndAPath() {
    WindowFixture& f = *m_fixture;
    // A single character counts as no text, giving the refusal box and one beep.
    f.editor()->setPlainText(QStringLiteral("x"));
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Sorry, no text found in text window.")});
    QCOMPARE(f.dialogs.beeps, 1);

    // With no document yet, Save runs Save As.
    f.dialogs.clear();
    f.editor()->setPlainText(QStringLiteral("xy"));
    const QString path = f.workPath(QStringLiteral("new.txt"));
    f.dialogs.fileAnswers.push_back(path);
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(f.dialogs.boxes.front().title, QStringLiteral("Save File"));
    QCOMPARE(readBytes(path), QByteArray("xy"));
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - new.txt"));

    // A file that cannot be created is named in the error box.
    f.dialogs.clear();
    const QString unwritable = f.workPath(QStringLiteral("no such folder/x.txt"));
    f.dialogs.fileAnswers.push_back(unwritable);
    f.trigger(QStringLiteral("mnuSaveAs"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("Cannot create file %1 (No such file or directory).").arg(unwritable)});
}

void DocumentCommandsTest::legacyDocumentKeepsItsBytes() {
    WindowFixture& f = *m_fixture;
    const QString path = f.workPath(QStringLiteral("legacy.txt"));
    // The window must show these bytes as the text compared below. On Save it must write back
    // exactly these bytes, so the file keeps its encoding.
    const QByteArray windows1252("Caf\xe9 \x80\xa0"
                                 "5\r\nna\xefve");
    writeBytes(path, windows1252);
    f.dialogs.fileAnswers.push_back(path);
    f.trigger(QStringLiteral("mnuOpen"));
    // toRawText shows the file's CRLF as U+2029, the separator between blocks.
    QCOMPARE(f.editor()->document()->toRawText(), QStringLiteral("Café €\u00a05\u2029naïve"));
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(readBytes(path), windows1252);
}

void DocumentCommandsTest::reopenOfAMissingFileLeavesTheEditor() {
    WindowFixture& f = *m_fixture;
    const QString path = openDocument(QStringLiteral("gone.txt"), "soon gone");
    // The file is removed after it is listed. Reopening it then fails with the system's reason and
    // keeps the editor's text.
    QFile::remove(path);
    f.editor()->setPlainText(QStringLiteral("kept"));
    f.find<QMenu>(QStringLiteral("mnuReopen"))->actions().front()->trigger();
    QTRY_COMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("Cannot open file %1 (No such file or directory).").arg(path)});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("kept"));
}

// An empty warning means no box is shown. Two files or a missing file warn and leave the editor
// and the caption as they were.
void DocumentCommandsTest::drops_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Whatever its name, as a file named on the command line.
    QTest::newRow("one file") << QStringList{"dropped.bin"} << ""
                              << "dropped content"
                              << "Velloquin - dropped.bin";
    QTest::newRow("two files") << QStringList{"dropped.bin", "other.txt"} << "Please, drag one file by time."
                               << "before"
                               << "Velloquin - [new file]";
    QTest::newRow("missing file") << QStringList{"missing.txt"} << "Draged file does not exists."
                                  << "before"
                                  << "Velloquin - [new file]";
}

void DocumentCommandsTest::drops() {
    QFETCH(QStringList, names);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("dropped.bin")), "dropped content");
    writeBytes(f.workPath(QStringLiteral("other.txt")), "other");
    f.editor()->setPlainText(QStringLiteral("before"));
    // Setting the text again after New leaves "before" in the editor under the caption "[new
    // file]", the state a refused drop must keep.
    f.trigger(QStringLiteral("mnuNew"));
    f.editor()->setPlainText(QStringLiteral("before"));
    QStringList paths;
    for (const QString& name : names) {
        paths << f.workPath(name);
    }
    drop(paths);
    QCOMPARE(f.editor()->toPlainText(), text);
    QCOMPARE(f.window().windowTitle(), caption);
    if (warning.isEmpty()) {
        QVERIFY(f.dialogs.boxes.empty());
    } else {
        QCOMPARE(f.dialogs.boxes.size(), std::size_t{1});
        // The warning box is titled with the window's caption at the time.
        QCOMPARE(f.dialogs.boxes[0].kind, QStringLiteral("warning"));
        QCOMPARE(f.dialogs.boxes[0].title, QStringLiteral("Velloquin - [new file]"));
        QCOMPARE(f.dialogs.boxes[0].text, warning);
    }
}

// Open A, drop B on the editor, Save: what is saved goes to B, as after
// opening B, and A keeps its text.
void DocumentCommandsTest::aDroppedFileBecomesTheDocument() {
    WindowFixture& f = *m_fixture;
    const QString first = openDocument(QStringLiteral("A.txt"), "first");
    const QString dropped = f.workPath(QStringLiteral("B.txt"));
    writeBytes(dropped, "dropped");
    drop({dropped});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("dropped"));
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - B.txt"));
    QCOMPARE(f.status(), QStringLiteral("B.txt loaded..."));
    // The dropped file enters Reopen ahead of A, for two entries in all.
    const auto recent = f.find<QMenu>(QStringLiteral("mnuReopen"))->actions();
    QCOMPARE(recent.size(), 2);
    QCOMPARE(recent.front()->text(), QStringLiteral("&0 ") + dropped);

    // Moves the caret to the end, so the typed words are appended.
    QTextCursor end = f.editor()->textCursor();
    end.movePosition(QTextCursor::End);
    f.editor()->setTextCursor(end);
    QTest::keyClicks(f.editor(), QStringLiteral(" and edited"));
    f.dialogs.clear();
    f.dialogs.confirmAnswers.push_back(true);
    // Save asks about B, the dropped file, and writes there, while A keeps its bytes.
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?").arg(dropped)});
    QCOMPARE(readBytes(dropped), QByteArray("dropped and edited"));
    QCOMPARE(readBytes(first), QByteArray("first"));
}

void DocumentCommandsTest::aNewInputOnTheFilePageEmptiesItsOutput_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("File > Open") << "open";
    QTest::newRow("dropped on the editor") << "drop";
    QTest::newRow("named on the command line") << "command line";
}

// The last run's output is no output for a new input: kept, the next run
// would replace it without the user having named it.
void DocumentCommandsTest::aNewInputOnTheFilePageEmptiesItsOutput() {
    QFETCH(QString, way);
    WindowFixture& f = *m_fixture;
    const QString input = f.workPath(QStringLiteral("data.bin"));
    // The NUL byte makes the content binary, so each way of opening it sends it to the File page.
    // That includes the drop and the command line, which load a single file whatever its name.
    writeBytes(input, QByteArray("\0binary", 7));
    // These are the last run's input and output; the new input must clear the output field.
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("last.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("last.out")));
    if (way == QStringLiteral("open")) {
        f.dialogs.fileAnswers.emplace_back(input);
        f.trigger(QStringLiteral("mnuOpen"));
    } else if (way == QStringLiteral("drop")) {
        drop({input});
    } else {
        // The command-line row calls openGivenFile directly.
        f.window().openGivenFile(input);
    }
    QCOMPARE(f.field(QStringLiteral("txtInputFile"))->text(), input);
    QCOMPARE(f.field(QStringLiteral("txtOutputFile"))->text(), QString());
    QCOMPARE(f.pages()->currentIndex(), 1);
}

void DocumentCommandsTest::caretPosition() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("one\ntwo\nthree"));
    QTextCursor cursor = f.editor()->textCursor();
    cursor.setPosition(8);
    f.editor()->setTextCursor(cursor);
    QCOMPARE(f.status(), QStringLiteral("Ln: 3: Col: 1"));
    cursor.setPosition(2);
    f.editor()->setTextCursor(cursor);
    QCOMPARE(f.status(), QStringLiteral("Ln: 1: Col: 3"));
}

// Two ways a file misses the editor: no .txt in its name, or NUL bytes in a .txt file.
void DocumentCommandsTest::aFileTheEditorDidNotLoadLeavesTheDocumentAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("picture") << "photo.jpg" << QByteArray("\xff\xd8\xff");
    QTest::newRow("text without a known extension") << "notes.arm" << QByteArray("plain words");
    QTest::newRow("text document with NUL bytes") << "binary.txt" << QByteArray("a\0b", 3);
}

void DocumentCommandsTest::aFileTheEditorDidNotLoadLeavesTheDocumentAsItWas() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    WindowFixture& f = *m_fixture;
    const QString letter = openDocument(QStringLiteral("letter.txt"), "old");
    // Replaces the opened text by typing, so the document has changed since it was loaded.
    f.editor()->selectAll();
    QTest::keyClicks(f.editor(), QStringLiteral("my words"));
    const QString other = openDocument(name, content);
    // The unloaded file went to the File page only: the editor text and the caption still belong
    // to letter.txt.
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("my words"));
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Velloquin - letter.txt"));
    QCOMPARE(f.field(QStringLiteral("txtInputFile"))->text(), other);

    // Back on the editor page, Save targets letter.txt rather than the last file opened, and
    // leaves that file as it was.
    f.pages()->setCurrentIndex(0);
    f.dialogs.clear();
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuSave"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?").arg(letter)});
    QCOMPARE(readBytes(letter), QByteArray("my words"));
    QCOMPARE(readBytes(other), content);
}

void DocumentCommandsTest::replacingTheTextIsOneUndoStep_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << "mnuNew";
    QTest::newRow("open") << "mnuOpen";
    QTest::newRow("reopen") << "reopen";
}

void DocumentCommandsTest::replacingTheTextIsOneUndoStep() {
    QFETCH(QString, command);
    WindowFixture& f = *m_fixture;
    // An opened document is followed by typed text, so undo has a typed state to return to.
    const QString other = openDocument(QStringLiteral("other.txt"), "other text");
    f.editor()->selectAll();
    QTest::keyClicks(f.editor(), QStringLiteral("my words"));
    if (command == QStringLiteral("reopen")) {
        f.find<QMenu>(QStringLiteral("mnuReopen"))->actions().front()->trigger();
        QTRY_COMPARE(f.editor()->toPlainText(), QStringLiteral("other text"));
    } else if (command == QStringLiteral("mnuOpen")) {
        openDocument(QStringLiteral("letter.txt"), "letter text");
    } else {
        f.trigger(command);
    }
    // Whatever replaced the text, whether New, Open or Reopen, a single undo restores the typed
    // words.
    QVERIFY(f.editor()->toPlainText() != QStringLiteral("my words"));
    f.editor()->undo();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("my words"));
}

void DocumentCommandsTest::aFinalLineBreakMakesNoEmptyLineAndIsSavedBack() {
    WindowFixture& f = *m_fixture;
    // Both contents, with and without a final CRLF, show as two lines. Save writes each back as it
    // was read, so the window keeps whether the file ended with a line break.
    for (const QByteArray& content : {QByteArray("one\r\ntwo\r\n"), QByteArray("one\r\ntwo")}) {
        // Both passes use lines.txt, so the second Open replaces the first one's content, and
        // every Save asks the overwrite question, answered Yes.
        const QString path = openDocument(QStringLiteral("lines.txt"), content);
        QCOMPARE(f.editor()->blockCount(), 2);
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("one\ntwo"));
        f.dialogs.confirmAnswers.push_back(true);
        f.trigger(QStringLiteral("mnuSave"));
        QCOMPARE(readBytes(path), content);
    }
}

void DocumentCommandsTest::everyLineSeparatorIsALineBreak() {
    WindowFixture& f = *m_fixture;
    f.editor()->setFocus();
    QTest::keyClicks(f.editor(), QStringLiteral("one"));
    // Shift+Return inserts a line separator inside the paragraph. The status Ln 2 Col 4 shows that
    // it counts as a new line.
    QTest::keyClick(f.editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f.editor(), QStringLiteral("two"));
    QCOMPARE(f.status(), QStringLiteral("Ln: 2: Col: 4"));

    auto* pasted = new QMimeData; // the clipboard takes it
    // The pasted text holds one separator of each kind, U+2028 and U+2029.
    pasted->setText(QStringLiteral("\u2028three\u2029four"));
    QApplication::clipboard()->setMimeData(pasted);
    f.editor()->paste();
    // Clearing the clipboard keeps the pasted data from reaching later tests.
    QApplication::clipboard()->clear();

    // Every break, typed or pasted, is now U+2029, so the document holds four blocks.
    const QString typed = f.editor()->document()->toRawText();
    QCOMPARE(typed, QStringLiteral("one\u2029two\u2029three\u2029four"));

    const QString path = f.workPath(QStringLiteral("separators.txt"));
    f.dialogs.fileAnswers.push_back(path);
    f.trigger(QStringLiteral("mnuSaveAs"));
    // Save As writes each break as CRLF, with no final break.
    QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\nthree\r\nfour"));
    openDocument(QStringLiteral("opened.txt"), "a\xe2\x80\xa8"
                                               "b");
    // The opened file gives two blocks, so a separator read from disk splits the line as a typed
    // one does.
    QCOMPARE(f.editor()->blockCount(), 2);
}

void DocumentCommandsTest::aFileDroppedOnAPathFieldGivesItsPath() {
    WindowFixture& f = *m_fixture;
    // A name with blanks checks that each field gets the path exactly as it stands.
    const QString path = f.workPath(QStringLiteral("a file with blanks.bin"));
    writeBytes(path, "dropped content");
    f.editor()->setPlainText(QStringLiteral("before"));
    // Each of these path fields takes the dropped file's path in place of its old text.
    for (const char* name : {"txtInputFile", "txtIP1hide", "txtEmbedFile", "txtOPextract"}) {
        QLineEdit* field = f.field(QString::fromLatin1(name));
        field->setText(QStringLiteral("old"));
        drop({path}, field);
        QCOMPARE(field->text(), path);
    }
    // Drops on the fields never reach the editor, so its text stays.
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("before"));
}

QTEST_MAIN(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
