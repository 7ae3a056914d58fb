// The licence edit's filter: typing, cutting and pasting refused, Ctrl+C and
// selecting let through, the subclass undone on destruction; as messages on
// both backends and as the user's keys on Qt.
#include "app/licence_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "tests/app/app_fixture.h"

namespace {

using namespace win;

constexpr char16_t kText[] = u"Licence agreement\r\nSecond line\r\n";

class LicenceEdit : public qztest::AppOnBackends {
 protected:
  void SetUp() override {
    AppOnBackends::SetUp();
    dialog_.m_licenceText = kText;
    ASSERT_TRUE(dialog_.Create());
    edit_ = GetDlgItem(dialog_.m_hWnd, IDC_LICENCE_EDIT);
  }
  void TearDown() override {
    dialog_.DestroyWindow();
    AppOnBackends::TearDown();
  }
  void Select(int start, int end) { SendMessageW(edit_, EM_SETSEL, WPARAM(start), LPARAM(end)); }

  qz::CSetUpDlg dialog_{qztest::ExampleBuildDateLine()};
  HWND edit_ = nullptr;
};

TEST_P(LicenceEdit, RefusesTypingCuttingAndPastingButCopies) {
  ActiveBackend().SetClipboardText(u"pasted");
  Select(0, 7);
  struct Message {
    const char* name;
    UINT message;
    WPARAM wParam;
  } refused[] = {
      {"a", WM_CHAR, u'a'},
      {"Backspace", WM_CHAR, 0x08},
      {"Ctrl+V", WM_CHAR, 0x16},
      {"Ctrl+X", WM_CHAR, 0x18},
      {"Ctrl+Z", WM_CHAR, 0x1A},
      {"U+0103", WM_CHAR, 0x0103},
      {"Tab", WM_CHAR, u'\t'},
      {"Enter", WM_CHAR, u'\r'},
      {"Delete", WM_KEYDOWN, VK_DELETE},
      {"Shift+Insert", WM_KEYDOWN, VK_INSERT},
      {"cut", WM_CUT, 0},
      {"paste", WM_PASTE, 0},
  };
  for (const Message& m : refused) {
    SCOPED_TRACE(m.name);
    SendMessageW(edit_, m.message, m.wParam, 0);
    EXPECT_EQ(GetWindowTextW(edit_), kText);
    DWORD start = 0, end = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7u);
  }
  EXPECT_EQ(ActiveBackend().ClipboardText(), u"pasted");
  SendMessageW(edit_, WM_CHAR, 0x03, 0);  // Ctrl+C
  EXPECT_EQ(ActiveBackend().ClipboardText(), u"Licence");
  // What the filter does not name still reaches the edit, as on Windows.
  SendMessageW(edit_, WM_CLEAR, 0, 0);
  EXPECT_EQ(GetWindowTextW(edit_), u" agreement\r\nSecond line\r\n");
}

// The keys that only read move the caret and the selection: Home, End and
// the arrows, and Ctrl+A.
TEST_P(LicenceEdit, LetsTheCaretKeysAndSelectAllThrough) {
  Select(3, 5);
  SendMessageW(edit_, WM_KEYDOWN, VK_HOME, 0);
  DWORD start = 9, end = 9;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  SendMessageW(edit_, WM_CHAR, 0x01, 0);  // Ctrl+A
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(end - start, std::u16string_view(kText).size());
  EXPECT_EQ(GetWindowTextW(edit_), kText);
}

// The dialog manager asks the edit which keys it keeps from the dialog: a
// multi-line edit keeps them all, the agreement none of the dialog's own
// (Tab, Escape, Enter), but still the characters and the arrows.
TEST_P(LicenceEdit, KeepsNoneOfTheDialogsKeysFromTheDialog) {
  for (WPARAM key : {VK_TAB, VK_ESCAPE, VK_RETURN, VK_DOWN}) {
    SCOPED_TRACE(key);
    MSG asked{edit_, WM_KEYDOWN, key, 0};
    LRESULT code = QueryDialogCode(edit_, &asked);
    EXPECT_EQ(code & (DLGC_WANTALLKEYS | DLGC_WANTTAB), 0);
    EXPECT_EQ(code & (DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL),
              DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL);
  }
  // Without the filter, the multi-line edit keeps every key.
  SendMessageW(edit_, WM_DESTROY, 0, 0);
  EXPECT_NE(QueryDialogCode(edit_, nullptr) & DLGC_WANTALLKEYS, 0);
}

TEST_P(LicenceEdit, DestructionRemovesThePropertyAndReinstallsTheEditsProcedure) {
  WNDPROC own = edit_->classProc;
  ASSERT_EQ(reinterpret_cast<WNDPROC>(GetPropW(edit_, qz::kOldProcedureProperty)), own);
  SendMessageW(edit_, WM_DESTROY, 0, 0);
  EXPECT_EQ(GetPropW(edit_, qz::kOldProcedureProperty), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(edit_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(own));
}

QZ_ON_BOTH_BACKENDS(LicenceEdit);

// The user's keys and mouse on the Qt backend.
class QtLicenceEdit : public qztest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    qztest::UseBackend(qztest::Backend::qt);
    dialog_.m_licenceText = kText;
    ASSERT_TRUE(dialog_.Create());
    edit_ = GetDlgItem(dialog_.m_hWnd, IDC_LICENCE_EDIT);
    widget_ = qobject_cast<QTextEdit*>(QtWidgetOf(edit_));
    ASSERT_NE(widget_, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
  }
  void TearDown() override {
    dialog_.DestroyWindow();
    AppTest::TearDown();
  }

  // Counts Install Now instead of installing.
  class Dialog : public qz::CSetUpDlg {
   public:
    Dialog() : CSetUpDlg(qztest::ExampleBuildDateLine()) {}
    void OnInstallNow() override { ++installNowCalls; }
    int installNowCalls = 0;
  };

  // The dialog active and the focus in the agreement, as a click there leaves it.
  void FocusTheAgreement() {
    QWidget* top = widget_->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    widget_->setFocus();
    ASSERT_TRUE(widget_->hasFocus());
  }

  Dialog dialog_;
  HWND edit_ = nullptr;
  QTextEdit* widget_ = nullptr;
};

TEST_F(QtLicenceEdit, KeysThatWouldChangeTheTextHaveNoEffect) {
  SendMessageW(edit_, EM_SETSEL, 8, 17);
  QTest::keyClicks(widget_, "typed");
  QTest::keyClick(widget_, Qt::Key_Backspace);
  QTest::keyClick(widget_, Qt::Key_Delete);
  QTest::keyClick(widget_, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(widget_, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(widget_, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClick(widget_, Qt::Key_Delete, Qt::ShiftModifier);
  QTest::keyClick(widget_, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(widget_, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(widget_->toPlainText(), QStringLiteral("Licence agreement\nSecond line\n"));
  EXPECT_EQ(GetWindowTextW(edit_), kText);
  EXPECT_EQ(widget_->textCursor().selectedText(), QStringLiteral("agreement"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pasted"));
  // Enter goes to the dialog (Install Now is disabled before Accept).
  QTest::keyClick(widget_, Qt::Key_Return);
  EXPECT_EQ(widget_->toPlainText(), QStringLiteral("Licence agreement\nSecond line\n"));
  EXPECT_EQ(dialog_.installNowCalls, 0);
}

// A keyboard user can read the agreement and leave it: the caret keys move
// and select, Ctrl+A selects all, and Tab, Shift+Tab, Enter and Escape act on
// the dialog as from any other control.
TEST_F(QtLicenceEdit, ReadingKeysSelectAndTheDialogsKeysLeaveTheAgreement) {
  FocusTheAgreement();
  QTest::keyClick(widget_, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(widget_, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(widget_->textCursor().selectedText(), QStringLiteral("Licence agreement"));
  EXPECT_EQ(edit_->selectionEnd, 17u);
  QTest::keyClick(widget_, Qt::Key_Down);
  QTest::keyClick(widget_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(widget_->textCursor().selectedText(), QStringLiteral("e"));
  QTest::keyClick(widget_, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(widget_->textCursor().selectedText().size(), widget_->toPlainText().size());
  EXPECT_EQ(GetWindowTextW(edit_), kText);

  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    FocusTheAgreement();
    QTest::keyClick(widget_, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_FALSE(widget_->hasFocus());
    EXPECT_EQ(GetWindowTextW(edit_), kText);
  }
  qztest::Click(dialog_.m_hWnd, IDC_ACCEPT);
  FocusTheAgreement();
  QTest::keyClick(widget_, Qt::Key_Return);
  EXPECT_EQ(dialog_.installNowCalls, 1) << "Enter presses the default button, Install Now";
  EXPECT_EQ(GetWindowTextW(edit_), kText);
  FocusTheAgreement();
  QTest::keyClick(widget_, Qt::Key_Escape);
  EXPECT_EQ(dialog_.ModalResult(), IDCANCEL) << "Escape cancels the dialog";
}

TEST_F(QtLicenceEdit, CtrlCCopiesTheSelectionAndTheMouseSelectsAndScrolls) {
  SendMessageW(edit_, EM_SETSEL, 8, 17);
  QTest::keyClick(widget_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("agreement"));

  // A double click selects a word, as on Windows; the selection reaches the window.
  QTextCursor start = widget_->textCursor();
  start.setPosition(0);
  QPoint word = widget_->cursorRect(start).center() + QPoint(3, 0);
  QTest::mouseDClick(widget_->viewport(), Qt::LeftButton, Qt::NoModifier, word);
  EXPECT_EQ(widget_->textCursor().selectedText(), QStringLiteral("Licence"));
  EXPECT_EQ(edit_->selectionStart, 0u);
  EXPECT_EQ(edit_->selectionEnd, 7u);

  std::u16string longText;
  for (int i = 0; i < 200; ++i) longText += u"A line of the agreement\r\n";
  dialog_.m_licenceText = longText;
  dialog_.UpdateData(FALSE);
  QScrollBar* bar = widget_->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  EXPECT_EQ(GetWindowTextW(edit_), longText);
}

TEST_F(QtLicenceEdit, TheDirectoryEditStillTakesTyping) {
  HWND directory = GetDlgItem(dialog_.m_hWnd, IDC_DIRECTORY);
  qztest::Click(dialog_.m_hWnd, IDC_ACCEPT);
  QWidget* line = QtWidgetOf(directory);
  line->setFocus();
  QTest::keyClick(line, Qt::Key_End);
  QTest::keyClicks(line, "\\x");
  EXPECT_EQ(GetWindowTextW(directory), u"C:\\Program Files\\Ombra\\QuendaZorvel\\x");
}

}  // namespace
