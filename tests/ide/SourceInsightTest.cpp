/*
 * Drives a shown frame window with key presses and checks what the editors then display: wavy
 * underlines, tooltips, jumps between files, the predicate box and completion. Each test starts
 * from a new frame and a new scripted answerer, made in init and deleted in cleanup. The temporary
 * folder is shared by all the tests, so a later test that writes a.prl replaces the earlier one.
 * Sources go through Write and Open, and the tests then act on the returned form and its Insight
 * object.
 */
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "CodeEditor.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "ProblemList.h"
#include "ScriptedAskUser.h"
#include "SourceInsight.h"

using namespace quorvel;

class SourceInsightTest : public QObject {
  Q_OBJECT
  TScriptedAskUser* ask = nullptr;
  TFrameForm* frame = nullptr;
  QTemporaryDir dir;

  // WriteOnly truncates, so reusing a name replaces the file. The local QFile is closed on return,
  // which puts the text on disk before the caller opens the path.
  QString Write(const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return dir.filePath(name);
  }
  TEditForm* Open(const QString& path) {
    if (!frame->OpenFile(path)) return nullptr;
    return frame->Editor(frame->FindOpenEditor(path.toStdString()));
  }
  // Line and column count from 1, while blocks and cursor steps count from 0, hence both
  // subtractions.
  static void PutCaret(TEditForm* form, int line, int column) {
    QTextCursor c(form->Editor()->document()->findBlockByNumber(line - 1));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
    form->Editor()->setTextCursor(c);
  }
  static void Press(TEditForm* form, QKeySequence keys) {
    form->Editor()->setFocus();
    QTest::keySequence(form->Editor(), keys);
  }
  // "line:column colour" of each underline in the editor
  static QStringList Underlines(TEditForm* form) {
    // Other extra selections are skipped by their underline style. Any colour that is not clearly
    // red is reported as amber.
    QStringList found;
    for (const auto& s : form->Editor()->extraSelections())
      if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline)
        found << QString("%1:%2 %3")
                     .arg(s.cursor.blockNumber() + 1)
                     .arg(s.cursor.selectionStart() - s.cursor.block().position() + 1)
                     .arg(s.format.underlineColor().red() > 200 && s.format.underlineColor().green() < 100 ? "red" : "amber");
    return found;
  }

 private slots:
  // Test mode moves the standard paths to separate locations, away from the user's own settings.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    ask = new TScriptedAskUser;
    frame = new TFrameForm(*ask);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
  }
  // The frame was built on a reference to *ask, so it has to go first.
  void cleanup() {
    delete frame;
    delete ask;
  }

  void typingAnErrorUnderlinesItAfterThePause() {
    TEditForm* a = Open(Write("a.prl", "main :- helper(1), nl.\nextra(Y) :- helper(2).\n"));
    Open(Write("b.prl", "helper(_).\n"));
    frame->ShowEditor(frame->FindOpenEditor(dir.filePath("a.prl").toStdString()));
    a->Insight()->Analyse();
    QCOMPARE(Underlines(a), QStringList{"2:7 amber"});  // Y, used once; helper/1 is b.prl's

    a->Editor()->moveCursor(QTextCursor::End);
    a->Editor()->setFocus();
    QTest::keyClick(a->Editor(), Qt::Key_Return);
    QTest::keyClicks(a->Editor(), "foo bar baz.");
    QCOMPARE(a->Editor()->document()->lastBlock().text(), QString("foo bar baz."));
    QVERIFY(Underlines(a).size() == 1);  // not before the pause
    QTRY_COMPARE_WITH_TIMEOUT(Underlines(a), (QStringList{"2:7 amber", "3:1 red"}), TSourceInsight::PauseMs + 2000);
    QCOMPARE(a->Insight()->ToolTipAt(3, 2), QString("Error: parentheses are needed"));
    QVERIFY(a->Insight()->ToolTipAt(1, 21).contains("ends the output line"));  // nl, from the manual
    QCOMPARE(a->Insight()->ToolTipAt(1, 10), QString("helper/1, 1 clause\nhelper(_)."));
    TProblemList* problems = frame->Problems();
    QCOMPARE(problems->topLevelItemCount(), 2);
    QCOMPARE(problems->topLevelItem(1)->text(0), QString("Error: parentheses are needed"));
  }

  void f12GoesToADefinitionInAnotherOpenFile() {
    TEditForm* a = Open(Write("a.prl", "main :- helper(1).\n"));
    TEditForm* b = Open(Write("b.prl", "% the helper\nhelper(_).\n"));
    frame->ShowEditor(frame->FindOpenEditor(dir.filePath("a.prl").toStdString()));
    PutCaret(a, 1, 11);
    Press(a, QKeySequence(Qt::Key_F12));
    QCOMPARE(frame->ActiveEditor(), frame->FindOpenEditor(dir.filePath("b.prl").toStdString()));
    // Block 1 is the second line, below the comment. The jump also selects the name, which leaves
    // the caret on the head for Shift+F12.
    QCOMPARE(b->Editor()->textCursor().blockNumber(), 1);
    QCOMPARE(b->Editor()->textCursor().selectedText(), QString("helper"));

    // Shift+F12 on the head: its calls
    Press(b, QKeySequence(Qt::SHIFT | Qt::Key_F12));
    auto* references = frame->findChild<TProblemList*>("References");
    QVERIFY(references);
    QCOMPARE(references->topLevelItemCount(), 1);
    QCOMPARE(references->topLevelItem(0)->text(1), QString("a.prl"));
    QCOMPARE(references->topLevelItem(0)->text(2), QString("1"));
  }

  void goToPredicateFiltersTheFilesPredicates() {
    TEditForm* a = Open(Write("c.prl", "first.\nsecond(1).\nsecond(2).\nthird :- first.\n"));
    Press(a, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QDialog* box = a->Insight()->PredicateBox();
    QVERIFY(box && box->isVisible());
    auto* list = box->findChild<QListWidget*>("PredicateList");
    // Four clauses make three rows, because the two clauses of second/1 share one.
    QCOMPARE(list->count(), 3);
    QTest::keyClicks(box->findChild<QLineEdit*>("PredicateFilter"), "thi");
    QCOMPARE(list->count(), 1);
    QTest::keyClick(box->findChild<QLineEdit*>("PredicateFilter"), Qt::Key_Return);
    QVERIFY(!box->isVisible());
    QCOMPARE(a->Editor()->textCursor().blockNumber(), 3);
  }

  void completionOffersTheProjectsPredicates() {
    QString project = Write("p.ntr", "e.prl\nf.prl\n");
    Write("f.prl", "distant_helper(1).\n");
    frame->ProjectOpen = true;
    frame->ProjectPath = project.toStdString();
    // f.prl is never opened, so its predicate can be found only through p.ntr. A single match is
    // inserted at once, without arguments.
    TEditForm* e = Open(Write("e.prl", "go :- dista"));
    e->Editor()->moveCursor(QTextCursor::End);
    Press(e, QKeySequence(Qt::CTRL | Qt::Key_Space));
    QCOMPARE(e->Editor()->toPlainText(), QString("go :- distant_helper"));
  }
};

// QTEST_MAIN supplies the application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(SourceInsightTest)
#include "SourceInsightTest.moc"
