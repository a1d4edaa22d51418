/*
 * Drives the editor's main window through real widgets, keys and mouse clicks, while a scripted
 * user answers its questions and file dialogs and records what was said. Each test gets a new
 * frame and a new scripted user, but one temporary folder serves them all, so files from earlier
 * tests are still there. The console and the project manager block their caller while they are
 * open, so a test first arms an action for the next modal window, then opens it. The action works
 * inside that nested event loop, leaves its findings in the test's local variables and closes the
 * window, and the checks follow once the blocking call has returned.
 */
#include <clocale>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QAbstractItemView>
#include <QMenu>
#include <QProgressBar>
#include <QTextBrowser>
#include <QAction>
#include <QLayout>
#include <QSettings>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "BuildDistributionUnit.h"
#include "CodeEditor.h"
#include "HelpWindow.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "ProblemList.h"
#include "RControl.h"
#include "ScriptedAskUser.h"
#include "about.h"
#include "qofolder.h"

using namespace quorvel;

namespace {
// Runs `act` on the next modal window once it is up (the test's own code is blocked in its exec).
void WhenModal(std::function<void(QWidget*)> act, QWidget* not_ = nullptr) {
  // Looks again every 20 ms until a suitable window is up. The action is copied into the timer,
  // but the tests' actions hold references to local variables, so the test must not return before
  // its action has run. An armed action waits for whichever modal window comes next, so arm one
  // only for a window that the test will open.
  QTimer::singleShot(20, [act, not_] {
    QWidget* modal = QApplication::activeModalWidget();
    // `not_` names a modal window that is already open, so an action armed from inside it waits
    // for the next window instead of firing on the same one.
    if (modal && modal != not_) act(modal);
    else WhenModal(act, not_);
  });
}

QString Text(TEditForm* form) { return form->Editor()->toPlainText(); }

// Opening truncates an older file of that name, and without the Text flag the bytes go out
// unchanged, "\r\n" included. A failed QVERIFY marks the test as failed but returns only from this
// helper.
void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}
}  // namespace

// Records the addresses that QDesktopServices would otherwise hand to the desktop. The handler is
// found by the slot's name, so Open must remain a slot taking a QUrl.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

// QTest runs the private slots that take no parameters, in the order they are declared, with init
// before and cleanup after each one. The helpers above the slots are not run as tests.
class LorvaneTest : public QObject {
  Q_OBJECT
  TScriptedAskUser* ask = nullptr;
  // Made in init and deleted in cleanup. A test that deletes it must put a new one in its place,
  // as the locale test does.
  TFrameForm* frame = nullptr;
  // Lives as long as the test object, not as long as one test. A test that needs a file to be
  // absent therefore removes it first.
  QTemporaryDir dir;

  // Slots count from 1, and a slot whose window has been closed gives null.
  TEditForm* Editor(int slot) { return frame->Editor(slot); }
  QString Path(const QString& name) { return dir.filePath(name); }
  // Opens the project NAME.ntr holding only NAME.prl with `text`; gives the source's path.
  QString OneFileProject(const QString& name, const QByteArray& text) {
    QString source = Path(name + ".prl"), project = Path(name + ".ntr");
    WriteFile(source, text);
    WriteFile(project, (source + "\r\n").toUtf8());
    // Without this flag Build would ask to open a project first. Setting the flag and the path
    // here and loading the list directly gets round the modal project manager, so the caller needs
    // no armed action for it.
    frame->ProjectOpen = true;
    frame->ProjectPath = project.toStdString();
    frame->ProjectFolder()->LoadProject(project.toStdString());
    return source;
  }

 private slots:
  void initTestCase() {
    // Sends Qt's standard locations to test folders, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments takes its place from this name, so the settings cleared
    // at the end of the last test are the tests' own.
    QApplication::setOrganizationName("QuorvelTest");
  }
  void init() {
    ask = new TScriptedAskUser;
    frame = new TFrameForm(*ask);
    // Set for each new frame: a test that builds its own frame has to do this again.
    frame->Console()->ClosingPause = 0;
    frame->show();
    // The tests send keys and measure geometry, which needs a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(frame));
  }
  void cleanup() {
    // The frame was built on a reference to the scripted user, so the frame goes first.
    delete frame;
    delete ask;
  }

  void startsWithTheFirstEditorInSlotOne() {
    QCOMPARE(frame->windowTitle(), QString("Quorvel"));
    QCOMPARE(frame->Slots().SlotCount(), 1);
    QVERIFY(Editor(1));
    QCOMPARE(Editor(1)->FilePath(), std::string("Untitled"));
    QCOMPARE(frame->ActiveEditor(), 1);
  }

  void newWhileAFindDialogIsOpen() {
    Editor(1)->Find();
    // Find returns while its dialog is still up, so the dialog is not modal. The flag on the frame
    // is what makes FileNew refuse: the count stays 1 until closing the dialog clears it.
    QVERIFY(frame->FindDialogOpen);
    frame->FileNew();
    QCOMPARE(ask->infos, std::vector<std::string>{"Please close FindDialog."});
    QCOMPARE(frame->Slots().SlotCount(), 1);
    Editor(1)->FindDialog()->close();
    QVERIFY(!frame->FindDialogOpen);
    frame->FileNew();
    QCOMPARE(frame->Slots().SlotCount(), 2);
  }

  void openCreatesAMissingFileAndReusesAnOpenOne() {
    QString fresh = Path("fresh.prl");
    QFile::remove(fresh);
    // The names queued here are what the next file dialogs return, in order.
    ask->fileNames = {fresh.toStdString()};
    frame->FileOpen();
    // No answer is queued for this question, and the file is created all the same: the scripted
    // user agrees unless told otherwise here.
    QCOMPARE(ask->questions, std::vector<std::string>{fresh.toStdString() + " does not exist. Would you like to create it?"});
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(frame->Slots().SlotCount(), 2);
    QCOMPARE(Editor(2)->FilePath(), fresh.toStdString());

    frame->ShowEditor(1);
    ask->fileNames = {fresh.toStdString()};
    frame->FileOpen();
    // A path that is already open brings its window to the front, so the count stays at 2 and slot
    // 2 becomes active again.
    QCOMPARE(frame->Slots().SlotCount(), 2);
    QCOMPARE(frame->ActiveEditor(), 2);

    // Refusing to create the file must leave neither a file nor an empty editor behind.
    ask->answers = {TAskUser::No};
    ask->fileNames = {Path("never.prl").toStdString()};
    frame->FileOpen();
    QVERIFY(!QFile::exists(Path("never.prl")));
    QCOMPARE(frame->Slots().SlotCount(), 2);
  }

  void filesGivenOnTheCommandLineOrDroppedOpen() {
    QString one = Path("one.prl"), two = Path("two.prl"), fresh = Path("new.prl");
    WriteFile(one, "p(1).\n");
    WriteFile(two, "q(2).\n");
    QFile::remove(fresh);
    // The empty window of start-up takes the first file; a missing name opens empty and is written on Save.
    frame->OpenGiven({one, fresh, one});
    // Three names give two windows because the third repeats the first. The repeat also explains
    // why slot 1 is the active one further down.
    QCOMPARE(frame->Slots().SlotCount(), 2);
    QCOMPARE(Editor(1)->FilePath(), one.toStdString());
    // The file's final newline does not appear as an empty last line in the editor; saving writes
    // it back.
    QCOMPARE(Text(Editor(1)), QString("p(1)."));
    QCOMPARE(Editor(2)->FilePath(), fresh.toStdString());
    QVERIFY(!QFile::exists(fresh));
    QVERIFY(Editor(2)->Save());
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(frame->ActiveEditor(), 1);

    // Dropped on an editor, a file opens beside it instead of going in as its name.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(two)});
    QWidget* target = Editor(1)->Editor()->viewport();
    // The events go to the viewport, which is the widget that receives drags in a text edit. As in
    // a real drag, the enter event has to be accepted before the drop is sent.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The unchanged text shows that the address was not inserted, which is what a plain text edit
    // would do with it.
    QCOMPARE(Text(Editor(1)), QString("p(1)."));
    QCOMPARE(Editor(3)->FilePath(), two.toStdString());
    QCOMPARE(ask->Said(), std::vector<std::string>{});

    // A project opens as Project > Open Project does: its manager shows its list.
    QString project = Path("given.ntr");
    WriteFile(project, (one + "\r\n").toUtf8());
    QStringList listed;
    // Armed before OpenGiven, because that call does not return until the manager is closed.
    WhenModal([&](QWidget* modal) {
      auto* folder = qobject_cast<TProjectFolder*>(modal);
      QVERIFY(folder);
      for (int i = 0; i < folder->ProjectList()->count(); ++i) listed << folder->ProjectList()->item(i)->text();
      folder->reject();
    });
    frame->OpenGiven({project});
    QCOMPARE(listed, QStringList{one});
    // Rejecting the manager closes only its window; the project stays open with its path.
    QVERIFY(frame->ProjectOpen);
    QCOMPARE(frame->ProjectPath, project.toStdString());
  }

  void theManualIsFoundBesideTheProgramOrInstalled() {
    QDir root(dir.path());
    QVERIFY(root.mkpath("bin") && root.mkpath("share/doc/quorvel"));
    QCOMPARE(FindManual(Path("bin")), Path("bin/manual.html"));  // neither: the place it is looked for first
    WriteFile(Path("share/doc/quorvel/manual.html"), "<html></html>");
    // The installed place is reached from the program's folder through its parent: bin, then
    // ../share/doc/quorvel.
    QCOMPARE(FindManual(Path("bin")), Path("share/doc/quorvel/manual.html"));
    WriteFile(Path("bin/manual.html"), "<html></html>");
    // With both files present, the one beside the program wins.
    QCOMPARE(FindManual(Path("bin")), Path("bin/manual.html"));
  }

  void tilingSharesTheAreaOneWayOrTheOther() {
    frame->FileNew();
    QMdiArea* area = frame->MdiArea();
    const QSize size = area->viewport()->size();
    frame->Tile(Qt::Horizontal);
    auto windows = area->subWindowList();
    // Horizontal tiling stacks full-width strips. In an area of 800 by 600, the second window
    // starts at (0, 300) and measures 800 by 300.
    QCOMPARE(windows[1]->geometry(), QRect(0, size.height() / 2, size.width(), size.height() / 2));
    frame->Tile(Qt::Vertical);
    // Vertical tiling puts the windows side by side: in the same 800 by 600 area the second starts
    // at (400, 0) and measures 400 by 600.
    QCOMPARE(windows[1]->geometry(), QRect(size.width() / 2, 0, size.width() / 2, size.height()));
  }

  void ctrlTabGoesDownTheSlots() {
    frame->FileNew();
    frame->FileNew();
    frame->ShowEditor(3);
    QCOMPARE(frame->ActiveEditor(), 3);
    frame->activateWindow();
    // Keyboard shortcuts work only in the active window, so the test waits for activation before
    // sending Ctrl+Tab.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
      // The key goes to whichever editor is active at that moment. Starting from slot 3, the order
      // is 2, then 1, then round to 3 again.
      QTest::keyClick(Editor(frame->ActiveEditor())->Editor(), Qt::Key_Tab, Qt::ControlModifier);
      order.push_back(frame->ActiveEditor());
    }
    QCOMPARE(order, (std::vector<int>{2, 1, 3}));
  }

  void buildWithoutAProjectAsksToOpenOne() {
    ask->answers = {TAskUser::No};
    frame->Build();
    QCOMPARE(ask->questions, std::vector<std::string>{"You need to open a project file first. Do it now?"});
    // After No, Build stops before any file dialog is shown.
    QVERIFY(ask->dialogs.empty());
  }

  void findAndSearchAgain() {
    TEditForm* form = Editor(1);
    form->Editor()->setPlainText("p(a).\np(b).\nq(P).");
    form->Find();
    form->FindDialog()->SetFindText("p(");
    QTest::mouseClick(form->FindDialog()->FindButton(), Qt::LeftButton);
    QVERIFY(!form->FindDialog()->isVisible());
    // The text is kept on the frame, not only in this editor's dialog.
    QCOMPARE(frame->LastFindText, std::string("p("));
    QCOMPARE(form->Editor()->textCursor().selectionStart(), 0);
    form->SearchAgain();
    // The search goes on behind the present hit. "p(a)." and its newline take six characters, so
    // the second hit starts at 6.
    QCOMPARE(form->Editor()->textCursor().selectionStart(), 6);
    form->SearchAgain();
    // There is no third "p(", since the last line has "P)". This search only reports that, and the
    // next one starts from the top and finds the hit at 0 again.
    QCOMPARE(ask->infos, std::vector<std::string>{"p( is not found"});
    form->SearchAgain();
    QCOMPARE(form->Editor()->textCursor().selectionStart(), 0);
    form->FindDialog()->SetOptions(false, false);
    form->SearchAgain();
    form->SearchAgain();
    QCOMPARE(form->Editor()->textCursor().selectedText(), QString("p("));
    QCOMPARE(form->Editor()->textCursor().selectionStart(), 6);
  }

  void replaceAllAndReplaceOneByOne() {
    TEditForm* form = Editor(1);
    form->Editor()->setPlainText("p(a).\np(b).\nq(p).");
    form->Replace();
    form->ReplaceDialog()->SetFindText("p");
    form->ReplaceDialog()->SetReplaceText("pp");
    QTest::mouseClick(form->ReplaceDialog()->ReplaceAllButton(), Qt::LeftButton);
    // Each p is replaced exactly once although "pp" contains the search text: the search has to
    // continue behind the inserted text, or it would never end. QTRY_COMPARE keeps events running
    // until the text matches.
    QTRY_COMPARE(Text(form), QString("pp(a).\npp(b).\nq(pp)."));
    // Replace All finishes through the same message as an unsuccessful search.
    QTRY_COMPARE(ask->infos, std::vector<std::string>{"p is not found"});

    form->Editor()->setPlainText("p(a).\np(b).\np(c).");
    // One answer for each hit: p(a) is left alone, p(b) becomes X(b), and Cancel stops at p(c).
    // The search text "p" is still in the dialog from the first round, so only the replacement is
    // set again.
    ask->answers = {TAskUser::No, TAskUser::Yes, TAskUser::Cancel};
    form->Replace();
    form->ReplaceDialog()->SetReplaceText("X");
    QTest::mouseClick(form->ReplaceDialog()->ReplaceButton(), Qt::LeftButton);
    QTRY_COMPARE(ask->questions.size(), size_t(3));
    QCOMPARE(ask->questions[0], std::string("Replace this one?"));
    QCOMPARE(Text(form), QString("p(a).\nX(b).\np(c)."));
  }

  void controlF3SearchesAgainThenOpensReplace() {
    TEditForm* form = Editor(1);
    form->Editor()->setPlainText("ab ab");
    // The find dialog exists before it is ever shown, so its text can be set without opening it.
    form->FindDialog()->SetFindText("ab");
    QTest::keyClick(form->Editor(), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(form->Editor()->textCursor().selectionStart(), 0);
    // One key does both: it selects the first hit and then brings up the replace dialog.
    QVERIFY(form->ReplaceDialog()->isVisible());
    QVERIFY(frame->ReplaceDialogOpen);
  }

  void closingAModifiedWindowAsksToSave() {
    TEditForm* form = Editor(1);
    form->Editor()->insertPlainText("p.");
    ask->answers = {TAskUser::Cancel};
    // close() returns false when the window refuses to close, which is how Cancel shows itself
    // here.
    QVERIFY(!form->SubWindow()->close());
    QCOMPARE(ask->questions.back(), std::string("Save changes to Untitled?"));
    QCOMPARE(Text(form), QString("p."));

    // Yes on an untitled window asks for a name; cancelling keeps the window.
    ask->answers = {TAskUser::Yes};
    QVERIFY(!form->SubWindow()->close());
    // No file name is queued, and the scripted dialog then acts as cancelled. The name it proposes
    // is the window's title with ".prl" added.
    QCOMPARE(ask->dialogs.back().fileName, std::string("Untitled.prl"));

    // A save that fails says so and keeps the text and its modified flag.
    std::string unwritable = Path("no/such/dir/x.prl").toStdString();
    // The folders in this path do not exist, so opening the file for writing fails.
    form->SetSource(unwritable, {"q."});
    form->Editor()->appendPlainText("r.");
    ask->answers = {TAskUser::Yes};
    QVERIFY(!form->SubWindow()->close());
    QCOMPARE(ask->errors.size(), size_t(1));
    QVERIFY(form->IsModified());

    // Saving under a name works and the main window closes without asking again.
    std::string saved = Path("saved.prl").toStdString();
    ask->fileNames = {saved};
    QVERIFY(form->SaveAs());
    QFile file(QString::fromStdString(saved));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line is ended with a newline on saving, the last one too, although the editor's text
    // stops at "r.".
    QCOMPARE(file.readAll(), QByteArray("q.\nr.\n"));
    // The scripted user keeps its earlier questions, so the count is taken before closing to show
    // that no new one was added.
    size_t asked = ask->questions.size();
    QVERIFY(frame->close());
    QCOMPARE(ask->questions.size(), asked);
  }

  void closingTheMainWindowKeepsUnsavedText() {
    Editor(1)->Editor()->insertPlainText("p.");
    ask->answers = {TAskUser::Cancel};
    // Cancel in one editor has to stop the whole main window from closing, and the editor must
    // survive it.
    QVERIFY(!frame->close());
    QVERIFY(Editor(1));
  }

  void projectIsSavedAndBuiltWithUnsavedEditorText() {
    QString first = Path("fam.prl"), second = Path("extra.prl"), project = Path("p.ntr");
    WriteFile(first, "parent(tom, bob).\n");
    WriteFile(second, "q(0).\n");
    // The project file must not exist, so that the manager starts with an empty list.
    QFile::remove(project);
    ask->fileNames = {project.toStdString()};
    QString answer;
    WhenModal([&](QWidget* modal) {
      auto* folder = qobject_cast<TProjectFolder*>(modal);
      QVERIFY(folder);
      QCOMPARE(folder->ProjectList()->count(), 0);
      // The list is filled directly, and the second source is then opened and changed while the
      // manager is still up. The disk has q(0) and the editor q(1), so the answer for Y tells
      // which of them was built.
      folder->List().Entries = {first.toStdString(), second.toStdString()};
      frame->OpenFile(second);
      Editor(frame->FindOpenEditor(second.toStdString()))->Editor()->setPlainText("q(1).");
      // Armed from inside the manager's own action and told to pass over the manager, which is the
      // active modal window until the console appears.
      WhenModal([&](QWidget* console) {
        auto* run = qobject_cast<TRunBox*>(console);
        QVERIFY(run);
        run->Submit("?- parent(tom, X), q(Y).");
        answer = run->DisplayText();
        run->close();
      }, folder);
      QTest::mouseClick(folder->findChild<QPushButton*>("BuildButton"), Qt::LeftButton);
    });
    frame->OpenProject();
    // Y = 1 comes from the unsaved editor text; the file on disk would give 0. The wait keeps
    // events running until the console's action has filled `answer`, which must happen before this
    // function returns.
    QTRY_VERIFY(answer.contains("Y = 1"));
    QVERIFY(answer.contains("Project File : \n  " + project));
    QVERIFY(answer.contains("X = bob"));
    QTRY_VERIFY(frame->BuildRunEnabled());
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The project file holds one full path per line, each ended by "\r\n", the last one included.
    QCOMPARE(file.readAll(), (first + "\r\n" + second + "\r\n").toUtf8());
    QCOMPARE(frame->ProjectPath, project.toStdString());

    // Reopening reads the same list back.
    ask->fileNames = {project.toStdString()};
    QStringList shown;
    WhenModal([&](QWidget* modal) {
      auto* folder = qobject_cast<TProjectFolder*>(modal);
      for (int i = 0; i < folder->ProjectList()->count(); ++i) shown << folder->ProjectList()->item(i)->text();
      folder->reject();
    });
    frame->OpenProject();
    QCOMPARE(shown, (QStringList{first, second}));
  }

  void aBuildErrorSelectsTheLineInANewEditor() {
    QString source = OneFileProject("broken", "p(1).\nfoo bar baz.\np(2).\n");
    frame->Build();
    QCOMPARE(ask->errors.size(), size_t(1));
    // A failed build does not open the console, so this test needs no armed action.
    QVERIFY(!frame->Console()->isVisible());
    QVERIFY(frame->BuildRunEnabled());
    int slot = frame->FindOpenEditor(source.toStdString());
    QVERIFY(slot != 0);
    QCOMPARE(frame->ActiveEditor(), slot);
    QCOMPARE(Editor(slot)->Editor()->textCursor().selectedText(), QString("foo bar baz."));
    // Selecting the faulty line must not mark the file as changed.
    QVERIFY(!Editor(slot)->IsModified());

    // Beside the error box, the error's place in a list that leads back to it.
    TProblemList* problems = frame->Problems();
    QVERIFY(problems->isVisible());
    QCOMPARE(problems->topLevelItemCount(), 1);
    QTreeWidgetItem* row = problems->topLevelItem(0);
    QCOMPARE((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
             (QStringList{"Error: parentheses are needed", "broken.prl", "2", "12"}));
    // Another editor is brought to the front first, so that activating the row really has to lead
    // back.
    frame->ShowEditor(1);
    emit problems->itemActivated(row, 0);
    QCOMPARE(frame->ActiveEditor(), slot);
    // Block numbers count from 0, so 1 is the second line.
    QCOMPARE(Editor(slot)->Editor()->textCursor().blockNumber(), 1);
  }

  void predicatesCalledButDefinedNowhereAreListedAfterABuild() {
    QString source = OneFileProject("calls", "p(X) :- q(X).\nq(1).\nr :-\n   p(1),\n   missing(2).\n");
    QStringList rows;
    QString selected;
    bool editable = false;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      // The goal with no definition is only listed, not treated as an error: the console opens all
      // the same, and the list is read from there.
      TProblemList* problems = run->Problems();
      for (int i = 0; i < problems->topLevelItemCount(); ++i)
        for (int c = 0; c < 4; ++c) rows << problems->topLevelItem(i)->text(c);
      if (problems->topLevelItemCount() > 0) {
        emit problems->itemActivated(problems->topLevelItem(0), 0);
        // Activating the row takes the console out of its modal state without closing it, because
        // otherwise the editor could not be typed in.
        editable = !QApplication::activeModalWidget();  // the editor in front, the console open beside it
        int slot = frame->FindOpenEditor(source.toStdString());
        if (slot) selected = Editor(slot)->Editor()->textCursor().selectedText();
      }
      run->close();
    });
    frame->Build();
    QCOMPARE(rows, (QStringList{"missing/1 is called but defined nowhere", "calls.prl", "5", "4"}));
    QCOMPARE(selected, QString("missing"));
    QVERIFY(editable);
    // The list in the main window still has the entry after the console has closed.
    QCOMPARE(frame->Problems()->topLevelItemCount(), 1);
  }

  void projectManagerBuildOnAnEmptyList() {
    frame->ProjectPath = Path("empty.ntr").toStdString();
    TProjectFolder* folder = frame->ProjectFolder();
    // The path is set but the list is empty, so the build must stop before it writes the project
    // file.
    folder->Clear();
    auto* build = folder->findChild<QPushButton*>("BuildButton");
    QTest::mouseClick(build, Qt::LeftButton);
    QCOMPARE(ask->infos, std::vector<std::string>{"Project file is empty."});
    // The button has to be usable again after the refusal.
    QVERIFY(build->isEnabled());
    QVERIFY(!QFile::exists(Path("empty.ntr")));
  }

  // Typed into the display by keys: the first Enter below the marker only opens a line.
  static void TypeInto(QPlainTextEdit* display, const QString& text) {
    // As it takes parameters, QTest does not run this helper as a test, although it stands among
    // the slots.
    QTest::keyClick(display, Qt::Key_Return);
    QTest::keyClicks(display, text);
    // This Enter submits the line. It returns only when the run has ended, so a caller can read
    // the answer straight afterwards, and anything meant to interrupt the run must be set up
    // before the call.
    QTest::keyClick(display, Qt::Key_Return);
  }

  void consoleRunsTypedInputFillsTheViewsAndTraces() {
    QString answer;
    QStringList tree, rows;
    int p1Row = -1, p10Row = -1, letterRow = -1;
    QList<bool> switches;
    QString runTime;
    QStringList filteredTree, filteredRows;
    int filteredJump = -1;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      QPlainTextEdit* display = run->Display();
      TypeInto(display, "p(1).");
      TypeInto(display, "p(2).");
      TypeInto(display, "q(a, b).");
      // A ten-argument p checks that p/1 and p/10 are kept apart in the tree and in the jumps.
      TypeInto(display, "p(1,2,3,4,5,6,7,8,9,10).");
      TypeInto(display, "?- p(X), q(Y, Z).");
      answer = run->DisplayText();
      runTime = run->RunTime();
      for (QTreeWidgetItemIterator it(run->Tree()); *it; ++it) tree << (*it)->text(0);
      for (int r = 0; r < run->List()->rowCount(); ++r)
        rows << run->List()->item(r, 0)->text() + "|" + run->List()->item(r, 1)->text() + "|" +
                    run->List()->item(r, 2)->text();
      // Selects a tree node as a click would and reports the row the clause list moves to. A
      // missing node gives -2, which cannot be confused with the -1 of a list without a current
      // row.
      auto jump = [&](const QString& node) {
        auto found = run->Tree()->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) return -2;
        run->Tree()->setCurrentItem(found[0]);
        return run->List()->currentRow();
      };
      p10Row = jump("p/10");
      p1Row = jump("p/1");
      letterRow = jump("q");
      auto actions = run->findChildren<QAction*>();
      // Actions are found by their menu text, so the "&" of the mnemonic belongs to the name.
      auto enabled = [&](const QString& text) {
        for (auto* a : actions)
          if (a->text() == text) return a->isEnabled();
        return false;
      };
      switches << enabled("Trace &All") << enabled("&No Trace");
      run->Model().TraceAllClauses();
      switches << enabled("Trace &All") << enabled("&No Trace");
      TypeInto(display, "?- q(A, B).");
      switches << enabled("Trace &All") << enabled("&No Trace");
      answer += "\n" + run->DisplayText();
      // Typing a name narrows both views; a letter node then jumps among the rows left.
      QTest::keyClicks(run->Filter(), "P/1");
      for (QTreeWidgetItemIterator it(run->Tree(), QTreeWidgetItemIterator::NotHidden); *it; ++it)
        filteredTree << (*it)->text(0);
      for (int r = 0; r < run->List()->rowCount(); ++r)
        if (!run->List()->isRowHidden(r)) filteredRows << run->List()->item(r, 1)->text();
      filteredJump = jump("p");
      run->Filter()->clear();
      run->close();
    });
    frame->Run();
    QVERIFY2(answer.contains("X = 1\nY = a\nZ = b"), qPrintable(answer));
    // The tree is sorted by name, with a letter node above its predicates, while the list below
    // keeps the order in which the predicates were entered.
    QCOMPARE(tree, (QStringList{"p", "p/1", "p/10", "q", "q/2"}));
    // A blank row follows each predicate. This puts p/1 in rows 0 and 1, q/2 in row 3 and p/10 in
    // row 5, the numbers the jumps are compared with.
    QCOMPARE(rows, (QStringList{"p/1|1 of 2|p(1).", "p/1|2 of 2|p(2).", "||", "q/2|1 of 1|q(a, b).", "||",
                                "p/10|1 of 1|p(1,2,3,4,5,6,7,8,9,10).", "||"}));
    QCOMPARE(p1Row, 1);  // the search starts at row 1
    QCOMPARE(p10Row, 5);
    QCOMPARE(letterRow, 3);
    // Three pairs of Trace All and No Trace: at the start, after tracing is switched on, and after
    // the next query. The last pair equals the first, so tracing all clauses lasts for one query.
    QCOMPARE(switches, (QList<bool>{true, false, false, true, true, false}));
    QVERIFY(answer.contains("Clause 1 of q/2 has succeeded"));
    QCOMPARE(filteredTree, (QStringList{"p", "p/1", "p/10"}));
    // The blank row behind each predicate stays visible with it, while q/2 and its blank row are
    // hidden.
    QCOMPARE(filteredRows, (QStringList{"1 of 2", "2 of 2", "", "1 of 1", ""}));
    QCOMPARE(filteredJump, 1);
    // Seconds with exactly three decimals, such as "Last query: 0.004 s".
    QVERIFY2(QRegularExpression("Last query: \\d+\\.\\d{3} s").match(runTime).hasMatch(), qPrintable(runTime));
  }

  void distributionFileFromTheConsole() {
    QStringList memos;
    bool restored = false;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      TBuildDistributionFile* dialog = run->DistributionDialog();
      // Kept so that the test can tell whether the dialog shows its first text again after it has
      // been closed.
      const QString explanation = dialog->Memo()->toPlainText();
      // Nothing typed yet: nothing to write.
      dialog->BuildButton()->click();
      TypeInto(run->Display(), "p(1).");
      // Three dialogs in a row: a name with another extension, a name without one, and an empty
      // name, which counts as cancelled.
      ask->fileNames = {Path("first.txt").toStdString(), Path("second").toStdString(), ""};
      WhenModal([&](QWidget* shown) {
        QCOMPARE(shown, static_cast<QWidget*>(dialog));
        for (int i = 0; i < 3; ++i) {
          dialog->BuildButton()->click();
          memos << dialog->Memo()->toPlainText();
        }
        dialog->reject();
      }, run);
      // Blocks while the dialog is open; the action armed just above does the three builds and
      // then rejects it.
      QTest::mouseClick(run->findChild<QPushButton*>("BuildDistribution"), Qt::LeftButton);
      restored = dialog->Memo()->toPlainText() == explanation;
      run->close();
    });
    frame->Run();
    QCOMPARE(ask->infos, std::vector<std::string>{"Nothing is loaded."});
    // The earlier click with nothing loaded opened no file dialog, so there are three and not
    // four.
    QCOMPARE(ask->dialogs.size(), size_t(3));
    QCOMPARE(ask->dialogs[0].title, std::string("Quorvel Distribution File"));
    QCOMPARE(ask->dialogs[0].fileName, std::string("untitled.Prolog"));
    QVERIFY(QFile::exists(Path("first.Prolog")));
    // ".txt" is replaced by ".Prolog", not kept in front of it.
    QVERIFY(!QFile::exists(Path("first.txt")));
    QVERIFY(QFile::exists(Path("second.Prolog")));
    const QString success = "\n     The distribution file is successfully built and saved as below.\n     ";
    // A cancelled dialog leaves the last success in place.
    QCOMPARE(memos, (QStringList{success + Path("first.Prolog"), success + Path("second.Prolog"),
                                 success + Path("second.Prolog")}));
    QVERIFY(restored);
  }

  void aDistributionFileThatCannotBeWrittenIsReported() {
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      TypeInto(run->Display(), "p(1).");
      ask->fileNames = {Path("no such folder/x.Prolog").toStdString()};
      // Called directly, so the dialog itself never opens and needs no action of its own.
      run->DistributionDialog()->BuildDistributionFile();
      run->close();
    });
    frame->Run();
    // The failure is told in two ways: this information message and one error.
    QCOMPARE(ask->infos, std::vector<std::string>{"Can not make distribution file"});
    QCOMPARE(ask->errors.size(), size_t(1));
  }

  void theClauseListKeepsAHundredPixels() {
    int height = 0;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      // A small window leaves little room to share out, and the short wait lets the layout settle
      // before the list is measured.
      run->resize(500, 260);
      QTest::qWait(50);
      height = run->List()->viewport()->height();
      run->close();
    });
    frame->Run();
    QVERIFY2(height >= 100, qPrintable(QString::number(height)));
  }

  void f4StopsARunningLoop() {
    bool ready = false;
    QString display;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      // The timer must be set before the query is typed, because TypeInto does not return while
      // the loop runs. The key gets through because the running engine lets events be handled.
      QTimer::singleShot(300, run, [run] { QTest::keyClick(run->Display(), Qt::Key_F4); });
      TypeInto(run->Display(), "?- repeat, fail.");
      ready = run->Model().FState == TRunConsole::Ready;
      display = run->DisplayText();
      run->close();
    });
    frame->Run();
    // No answer is queued, and the scripted user's reply lets the loop be aborted. This is also
    // the only question: closing the idle console asks nothing.
    QCOMPARE(ask->questions, std::vector<std::string>{"Are you sure that you want to abort it ?"});
    QVERIFY(ready);
    // The display has to end with the input marker, so that the next query can be typed at once.
    QVERIFY(display.endsWith("%%%%% Next Input Please %%%%%"));
  }

  void closingTheConsoleWhileALoopRunsStopsItFirst() {
    // Two ways of closing, each tried during an endless query in a console opened afresh.
    const std::vector<std::function<void(TRunBox*)>> closers = {
        [](TRunBox* run) { run->close(); },
        [](TRunBox* run) { QTest::keyClick(run->Display(), Qt::Key_F6); },
    };
    for (const auto& closeIt : closers) {
      bool returned = false, visible = true;
      WhenModal([&](QWidget* modal) {
        auto* run = qobject_cast<TRunBox*>(modal);
        QTimer::singleShot(300, run, [run, closeIt] { closeIt(run); });
        TypeInto(run->Display(), "?- repeat, fail.");
        // Reached only when the query has really ended, so closing does not leave a run behind.
        returned = true;
        visible = run->isVisible();
      });
      frame->Run();
      QVERIFY(returned);
      QVERIFY(!visible);
      // A closed console keeps no engine.
      QCOMPARE(frame->Console()->Model().engine(), nullptr);
      QVERIFY(frame->BuildRunEnabled());
    }
    // Two closings but one question: only one of the two ways asks.
    QCOMPARE(ask->questions, std::vector<std::string>{"Do you really want to exit ?"});
  }

  void closingWhileALoopRunsStopsItAndAFailedSaveKeepsTheDisplay() {
    bool stillOpen = false;
    QString before, after;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      // The timer belongs to the frame, and the request reaches the main window while the console
      // is still running its loop.
      QTimer::singleShot(300, frame, [this] { frame->close(); });
      TypeInto(run->Display(), "?- repeat, fail.");
      stillOpen = run->isVisible();
      before = run->DisplayText();
      // The closed console's widgets still exist, so a save can be tried on them. The missing
      // folder makes it fail.
      run->FResultFileName = Path("no such folder/result.txt").toStdString();
      run->Save();
      after = run->DisplayText();
    });
    frame->Run();
    // Closing during a run ends the run and the console; the main window itself stays open.
    QVERIFY(frame->isVisible());
    QVERIFY(!stillOpen);
    QCOMPARE(ask->errors, std::vector<std::string>{"Can not save " + Path("no such folder/result.txt").toStdString()});
    QCOMPARE(after, before);
  }

  // QApplication takes LC_NUMERIC from the environment; under a decimal-comma locale
  // "2.5" used to read as 2 and 1.5 to print as "1,5".
  void numbersKeepTheirPointUnderADecimalCommaLocale() {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("no de_DE.UTF-8 locale (scripts/setup.sh makes it)");
    // The frame from init was made before the locale changed, so a new one is built under the
    // decimal comma, with its pause set again.
    delete frame;
    frame = new TFrameForm(*ask);
    frame->Console()->ClosingPause = 0;
    QString answer;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      run->Submit("?- X is 2.5 * 3, Y = 1.5.");
      answer = run->DisplayText();
      run->close();
    });
    frame->Run();
    // Put back before the check, because a failed check returns at once and would leave the comma
    // locale to the tests that follow.
    std::setlocale(LC_ALL, "C");
    QVERIFY2(answer.contains("X = 7.5\nY = 1.5\n"), qPrintable(answer));
  }

  // Help > Contents shows the manual in a window of Lorvane's own, not through a desktop browser.
  void helpContentsShowsTheManualInItsOwnWindow() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    frame->HelpContents();
    // The catcher is a local object, so the handler has to be removed before the function ends.
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(ask->errors.empty());
    TManualWindow* manual = frame->Manual();
    QVERIFY(manual && manual->isVisible());
    QVERIFY(manual->Browser()->source().toLocalFile().endsWith("/manual.html"));
    QStringList sections;
    for (int i = 0; i < manual->Contents()->topLevelItemCount(); ++i) sections << manual->Contents()->topLevelItem(i)->text(0);
    QVERIFY2(sections.contains("7. The run console"), qPrintable(sections.join('|')));
    // The search selects what it finds, so the hit can be read from the browser's cursor.
    QVERIFY(manual->FindInPage("reconsult"));
    QCOMPARE(manual->Browser()->textCursor().selectedText(), QString("reconsult"));
    QVERIFY(!manual->FindInPage("no such words here"));
    // A link to another page opens it here; Back returns.
    manual->Browser()->setSource(manual->Browser()->source().resolved(QUrl("coming-from.html")));
    QVERIFY(manual->Browser()->source().toLocalFile().endsWith("/coming-from.html"));
    // The contents list is rebuilt for the page now shown.
    QCOMPARE(manual->Contents()->topLevelItem(0)->text(0), QString("Coming from SWI-Prolog or GNU Prolog"));
    manual->findChild<QToolButton*>("ManualBack")->click();
    QVERIFY(manual->Browser()->source().toLocalFile().endsWith("/manual.html"));

    // F1 on a built-in's name in the editor opens its entry.
    Editor(1)->Editor()->setPlainText("p(X) :- atomic(X).");
    QTextCursor at = Editor(1)->Editor()->textCursor();
    // Position 10 lies inside "atomic", which begins at 8: the name around the cursor counts, not
    // only one that starts there.
    at.setPosition(10);
    Editor(1)->Editor()->setTextCursor(at);
    QTest::keyClick(Editor(1)->Editor(), Qt::Key_F1);
    QTextCursor entry = manual->Browser()->textCursor();
    QCOMPARE(entry.selectedText(), QString("atomic"));
    // The block must begin with the head of the entry, as the name alone could be a mention
    // elsewhere in the manual.
    QVERIFY(entry.block().text().startsWith("atomic(X)"));

    // A missing file must give an error that names its full path.
    frame->HelpFileName = Path("missing.html").toStdString();
    frame->Manual()->Browser()->clear();
    frame->HelpContents();
    QCOMPARE(ask->errors, std::vector<std::string>{"The manual " + Path("missing.html").toStdString() + " is missing."});
  }

  void theDesktopsKeysAndTheWindowMenu() {
    TEditForm* form = Editor(1);
    // With a path already set, Ctrl+S writes at once and opens no dialog.
    form->SetSource(Path("keys.prl").toStdString(), {});
    QTest::keyClicks(form->Editor(), "p(1).");
    QTest::keyClick(form->Editor(), Qt::Key_S, Qt::ControlModifier);
    QFile saved(Path("keys.prl"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("p(1).\n"));
    QVERIFY(!form->IsModified());

    // Undo and Redo are in the Edit menu with their keys.
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    for (QAction* a : frame->findChildren<QAction*>()) {
      if (a->text() == "&Undo") undo = a;
      if (a->text() == "&Redo") redo = a;
    }
    QVERIFY(undo && redo);
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    // One step takes back all the typed text, and saving in between has not emptied the undo
    // history.
    undo->trigger();
    QCOMPARE(Text(form), QString(""));
    redo->trigger();
    QCOMPARE(Text(form), QString("p(1)."));

    QTest::keyClick(form->Editor(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(frame->Slots().SlotCount(), 2);
    QCOMPARE(frame->ActiveEditor(), 2);
    // The empty name cancels the dialog; only its appearance is checked.
    ask->fileNames = {""};
    QTest::keyClick(Editor(2)->Editor(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ask->dialogs.back().title, std::string("Open"));

    // The Window menu lists the open windows, the active one checked; choosing one shows it.
    emit frame->WindowMenu()->aboutToShow();
    QStringList listed;
    QAction* first = nullptr;
    for (QAction* a : frame->WindowMenu()->actions())
      if (a->isCheckable()) {
        // Only the window entries are checkable, which separates them from the menu's other
        // commands. A star marks the active one in the compared text.
        listed << a->text() + (a->isChecked() ? " *" : "");
        if (!first) first = a;
      }
    QCOMPARE(listed, (QStringList{"&1 keys.prl", "&2 Untitled *"}));
    first->trigger();
    QCOMPARE(frame->ActiveEditor(), 1);

    QTest::keyClick(Editor(1)->Editor(), Qt::Key_W, Qt::ControlModifier);
    // The closed window's slot becomes empty, and the window in slot 2 is the one left.
    QCOMPARE(Editor(1), nullptr);
    QCOMPARE(frame->MdiArea()->subWindowList().size(), 1);
  }

  void theEditorMatchesBracketsAndKeepsTheIndent() {
    TCodeEditor* editor = Editor(1)->Editor();
    editor->setPlainText("p(X) :-\n    q([X, (a)]).");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(14);  // before "["
    editor->setTextCursor(cursor);
    QList<int> marked;
    for (const auto& s : editor->extraSelections()) marked << s.cursor.selectionStart();
    // "[" is at 14 and its partner "]" at 21; the inner pair around a, at 18 and 20, has to be
    // skipped.
    QCOMPARE(marked, (QList<int>{14, 21}));
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "r");
    // Enter repeats the four leading spaces of the line it leaves, so "r" comes to stand under
    // "q".
    QCOMPARE(Text(Editor(1)), QString("p(X) :-\n    q([X, (a)]).\n    r"));
  }

  void completionOffersTheProgramsTheBuiltinsAndTheOpenFilesNames() {
    TCodeEditor* editor = Editor(1)->Editor();
    editor->setPlainText("ancestor(X, Y) :- parent(X, Y).\nanc");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Tab);
    // With one candidate, Tab completes at once and opens no list. The name comes from the text
    // being edited.
    QCOMPARE(Text(Editor(1)).split('\n').last(), QString("ancestor"));
    // Several candidates: a list, Enter takes the chosen one.
    editor->insertPlainText(" :- ato");
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    // The list is a popup window that takes the keys, so Enter is sent to it and not to the
    // editor.
    auto* popup = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QStringList offered;
    for (int r = 0; r < popup->model()->rowCount(); ++r) offered << popup->model()->index(r, 0).data().toString();
    QVERIFY2(offered.contains("atom") && offered.contains("atomic"), qPrintable(offered.join(',')));
    popup->setCurrentIndex(popup->model()->index(offered.indexOf("atomic"), 0));
    QTest::keyClick(popup, Qt::Key_Return);
    // The chosen name replaces the typed "ato" instead of being added behind it.
    QCOMPARE(Text(Editor(1)).split('\n').last(), QString("ancestor :- atomic"));
    // Tab after no name is a tab.
    editor->insertPlainText(" ");
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(Text(Editor(1)).endsWith("atomic \t"));
  }

  // A typed file to an answer in one key; an edit while the console stays open, F9 again, the new answer.
  void buildCurrentFileThenEditAndReload() {
    TEditForm* form = Editor(1);
    form->Editor()->setPlainText("colour(red).");
    QStringList answers;
    bool typedInEditor = false, escapeKept = false;
    int builds = 0;
    QString status;
    // Armed before the F9 at the end of the test, which builds the file and stays in the console
    // until it is closed.
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QVERIFY(run);
      run->Submit("?- colour(C).");
      answers << run->DisplayText();
      QTest::keyClick(run->Display(), Qt::Key_Escape);
      // Escape would close an ordinary dialog; here the console must stay.
      escapeKept = run->isVisible();
      run->Submit("shade(dark).");
      status = run->findChild<QLineEdit*>("StatusBar")->text();
      run->ShowEditors();
      // ShowEditors lifts the modal state, so the main window takes input again while the console
      // stays open.
      QVERIFY(!QApplication::activeModalWidget());
      QTRY_VERIFY(frame->isActiveWindow());
      QCOMPARE(frame->ProgressBar()->value(), 0);
      emit frame->WindowMenu()->aboutToShow();
      QStringList windows;
      for (QAction* a : frame->WindowMenu()->actions()) windows << a->text();
      QVERIFY2(windows.contains("Quorvel Run"), qPrintable(windows.join('|')));
      QTest::keyClick(form->Editor(), Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(form->Editor(), Qt::Key_Return);
      QTest::keyClicks(form->Editor(), "colour(blue).");
      typedInEditor = Text(form) == "colour(red).\ncolour(blue).";
      frame->ShowEditor(1);
      QTest::keyClick(form->Editor(), Qt::Key_F9);  // back to the console, reloaded
      QTRY_VERIFY(run->isActiveWindow());
      run->Submit("?- colour(C).");
      answers << run->DisplayText();
      QTest::keyClick(run->Display(), Qt::Key_R, Qt::ControlModifier);  // the console's own Reload
      // Each build writes this heading, and the transcript is never emptied in between, so
      // counting it gives the builds: the first F9, the second F9 and Ctrl+R, 3 in all.
      builds = static_cast<int>(run->DisplayText().count("Project File : "));
      run->close();
    });
    QTest::keyClick(form->Editor(), Qt::Key_F9);
    QVERIFY(ask->errors.empty());
    QVERIFY(escapeKept);
    QVERIFY(typedInEditor);
    QVERIFY2(answers[0].contains("C = red\n** yes") && !answers[0].contains("blue"), qPrintable(answers[0]));
    QVERIFY2(answers[1].startsWith(answers[0]), "the transcript stays");
    // After the reload the query gives both solutions, each with its own "** yes", in the order of
    // the clauses.
    QVERIFY2(answers[1].contains("C = red\n** yes\n\nC = blue\n** yes"), qPrintable(answers[1]));
    QVERIFY2(status.endsWith("Added clause 1 of shade/1"), qPrintable(status));
    QCOMPARE(builds, 3);
    QVERIFY(frame->BuildRunEnabled());
    QCOMPARE(Text(form), QString("colour(red).\ncolour(blue)."));
  }

  void theConsolesInputLineHistoryAndTranscript() {
    QStringList steps;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      QPlainTextEdit* display = run->Display();
      TypeInto(display, "p(1).");
      TypeInto(display, "?- p(X).");
      QTest::keyClick(display, Qt::Key_Return);
      // Up goes from the newest entry to older ones: first the query, then p(1). Two steps down
      // lead past the newest entry to an empty line.
      QTest::keyClick(display, Qt::Key_Up);
      steps << display->document()->lastBlock().text();
      QTest::keyClick(display, Qt::Key_Up);
      steps << display->document()->lastBlock().text();
      QTest::keyClick(display, Qt::Key_Down);
      QTest::keyClick(display, Qt::Key_Down);
      steps << display->document()->lastBlock().text();
      // The transcript is read-only: typing there goes to the input line, erasing there does nothing.
      const QString before = run->DisplayText();
      // Puts the cursor on the second line, well inside the transcript and away from the input
      // line.
      QTextCursor cursor(display->document()->findBlockByNumber(1));
      display->setTextCursor(cursor);
      QTest::keyClick(display, Qt::Key_Delete);
      QTest::keyClick(display, Qt::Key_Backspace);
      QCOMPARE(run->DisplayText(), before);
      QTest::keyClicks(display, "?- p(Y).");
      QTest::keyClick(display, Qt::Key_Return);
      // On failure the whole display is recorded instead of "answered", so the comparison at the
      // end shows what went wrong.
      steps << (run->DisplayText().contains("?- p(Y).\n\nY = 1\n** yes") ? "answered" : run->DisplayText());
      // Completion on the input line from the loaded program.
      QTest::keyClick(display, Qt::Key_Return);
      QTest::keyClicks(display, "?- ordc");
      QTest::keyClick(display, Qt::Key_Tab);
      steps << display->document()->lastBlock().text();
      // F1 on it: the manual, above the console, at its entry.
      QTest::keyClick(display, Qt::Key_F1);
      steps << frame->Manual()->Browser()->textCursor().selectedText();
      // The manual must become a child of the console, as a window outside it would take no input
      // while the console is modal.
      steps << (frame->Manual()->isVisible() && frame->Manual()->parentWidget() == run ? "above" : "hidden");
      run->Submit("halt.");  // closes the console from inside its own run
    });
    frame->Run();
    QVERIFY(!frame->Console()->isVisible());
    QCOMPARE(frame->Console()->Model().engine(), nullptr);
    QCOMPARE(steps, (QStringList{"?- p(X).", "p(1).", "", "answered", "?- ordchr", "ordchr", "above"}));
  }

  void aRunTimeErrorIsInTheTranscriptAndTheSessionsStateGoesWithIt() {
    QString display, caption;
    WhenModal([&](QWidget* modal) {
      auto* run = qobject_cast<TRunBox*>(modal);
      // The goal behind the recursive call keeps deep from being a last call, so each level leaves
      // a frame until the limit is reached.
      run->Submit("deep(N) :- M is N + 1, deep(M), true.");
      // A lower limit on this console's engine brings the overflow on quickly.
      run->Model().engine()->Limits.frames = 50000;
      run->Submit("?- deep(0).");
      display = run->DisplayText();
      // From here the session leaves traces behind, a filter text, a saved file and a progress
      // value, and closing the console has to clear the display of them.
      run->Filter()->setText("de");
      ask->fileNames = {Path("result.txt").toStdString()};
      run->SaveAs();
      caption = run->windowTitle();
      frame->ProgressBar()->setValue(12);
      run->close();
    });
    frame->Run();
    QCOMPARE(ask->errors, std::vector<std::string>{"-- Heap-Stack Overflow --"});
    // The error stands directly below its query in the transcript and so reaches the saved file,
    // besides being shown in a box.
    QVERIFY2(display.contains("?- deep(0).\n-- Heap-Stack Overflow --\n"), qPrintable(display));
    QFile result(Path("result.txt"));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QVERIFY(result.readAll().contains("-- Heap-Stack Overflow --"));
    QCOMPARE(caption, QString("Quorvel Run"));
    QVERIFY(frame->Console()->Filter()->text().isEmpty());
    QVERIFY(frame->Console()->RunTime().isEmpty());
    QCOMPARE(frame->ProgressBar()->value(), 0);
  }

  void theProjectManagersFileListFollowsTheFolder() {
    TProjectFolder* folder = frame->ProjectFolder();
    QVERIFY(QDir(dir.path()).mkpath("watched"));
    folder->SetDirectory(Path("watched"));
    QCOMPARE(folder->FileList()->count(), 0);
    WriteFile(Path("watched/new.prl"), "p.\n");
    // The list is refreshed by a notice about the changed folder, which arrives only while events
    // are running, hence the wait.
    QTRY_COMPARE(folder->FileList()->count(), 1);
    QCOMPARE(folder->FileList()->item(0)->text(), QString("new.prl"));
    QVERIFY(QDir(dir.path()).mkpath("watched/sub"));
    QTRY_VERIFY(!folder->findChild<QListWidget*>("DirectoryListBox1")->findItems("sub", Qt::MatchExactly).isEmpty());
  }

  void iconsFontsAndTheAboutBox() {
    QVERIFY(!QApplication::windowIcon().isNull());
    QToolBar* bar = frame->findChild<QToolBar*>("ToolBar");
    // Separators are no tool buttons and are passed over by the cast. Each real button needs a
    // text or an icon, or it would be blank.
    for (QAction* a : bar->actions())
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
        QVERIFY2(!button->text().isEmpty() || !button->icon().isNull(), qPrintable(a->toolTip()));
    QVERIFY(frame->AboutBox()->layout()->sizeConstraint() == QLayout::SetFixedSize);

    // In Qt's font description the second field is the point size, here 15.
    ask->fonts = {"DejaVu Sans Mono,15,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"};
    frame->ChooseEditorFont();
    QCOMPARE(Editor(1)->Editor()->font().pointSize(), 15);
    frame->FileNew();
    // The choice also holds for editors opened later, not just for those on the screen.
    QCOMPARE(Editor(2)->Editor()->font().pointSize(), 15);
    ask->fonts = {"DejaVu Sans Mono,13,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"};
    frame->ChooseConsoleFont();
    // The console's font is a separate choice, so its 13 stands beside the editors' 15.
    QCOMPARE(frame->Console()->Display()->font().pointSize(), 13);
    QVERIFY(frame->ConsoleFontChosen());
    // Removes the settings stored under the test organisation, so a later run does not begin with
    // these fonts.
    QSettings().clear();
  }
};

// Makes the QApplication and runs the tests. The moc file is included below because the classes
// with Q_OBJECT are defined in a source file, not a header.
QTEST_MAIN(LorvaneTest)
#include "LorvaneTest.moc"
