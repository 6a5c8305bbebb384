#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <string>

#include "engine/model_values.h"
#include "ui/browse_dialogs.h"
#include "utility/qutility.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QToolBar;

namespace engine {
class Model;
}

// One run log on screen: whether the run was clean, the text as written, the job's newer and
// older runs one step away, export, delete and word wrap. Any number may be open at once.
//
// The viewer never keeps a pointer to a record: it keeps the job's AID and the log's DATE and
// asks the model for copies of the rows for every action, so a log or job deleted elsewhere
// (the main window's Delete Logs or Delete job, another viewer) is noticed, never touched. It
// then keeps the text it loaded, with Previous, Next and Delete disabled.
class TForm_ViewLog : public QMainWindow {
    Q_OBJECT
public:
    // The log's file is read on the caller's (the window's) thread, without the model held.
    // The window is a top-level window of its own even with a parent, which only bounds its
    // life; it frees itself when closed.
    TForm_ViewLog(engine::Model& model, const engine::LogRow& log, QWidget* parent = nullptr);
    ~TForm_ViewLog() override;

    void tb_ExportClick();
    void tb_DeleteClick();
    void tb_WordWrapClick();
    void tb_PreviousClick();
    void tb_NextClick();

    // The owner's word that logs or jobs were deleted or added: looks the log up again and,
    // when it or its job is gone, stops offering what would need it.
    void logsChanged();

    // Writes the log's text exactly as it was read (bytes, not what the screen shows) to
    // the path, creating its folder. On failure the user is told with a warning box and the
    // result is false.
    bool exportLog(const QString& path);
    // The name the export proposes, "<DATE>.log", in the desktop folder (the home folder where
    // there is no desktop folder).
    QString exportFileName() const;

    std::int64_t logDate() const { return date_; }
    std::int32_t statusLevel() const { return statusLevel_; }
    const std::string& logText() const { return logText_; }
    // Whether the log was larger than is shown, and the status line that then says so.
    bool logCut() const { return cut_; }
    QString cutMessage() const;
    // The most of a log the viewer loads: a larger one is shown in part, its first whole lines.
    static constexpr std::uint64_t kShownLogBytes = std::uint64_t(64) << 20;
    // Tests show the rule on a small file: the log is loaded again under the new limit.
    void setShownLogBytes(std::uint64_t bytes) {
        shownLogBytes_ = bytes;
        loadLog(date_, statusLevel_);
    }
    bool isLogDeleted() const { return deleted_; }
    // True while a large text is still being handed to the text box in slices.
    bool isLoading() const;

    // The chosen name with spaces around the file name removed; the folder is kept as given.
    static QString trimmedFileName(const QString& chosen);
    // The object name for a new viewer: "Form_ViewLog" when free, otherwise the first free
    // "Form_ViewLog_<n>" (n from 1), as the placement rules expect.
    static QString nextViewerName();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildBody();

    void loadLog(std::int64_t date, std::int32_t level);
    void showLoadedText();
    void feedNextSlice();
    void showStatus(std::int32_t level);
    // Steps by `offset` along the job's logs (-1 newer, +1 older); nothing at either end.
    void step(int offset);
    // Looks the job and log up again; marks the viewer when either is gone. The result is
    // whether both still exist. Previous and Next are enabled where there is a log to go to.
    bool checkStillThere();
    void enableSteps(const std::vector<engine::LogRow>& logs);
    void markDeleted(bool jobGone);
    void toggleMaximised();

    engine::Model& model_;
    utility::QUTILITY utility_;
    std::int64_t jobAid_ = 0;
    std::int64_t date_ = 0;
    std::int32_t statusLevel_ = 0;
    std::string logText_;  // the file's bytes (the shown part of a large one), exported unchanged
    bool cut_ = false;     // the file holds more than is shown
    std::uint64_t shownLogBytes_ = kShownLogBytes;
    bool deleted_ = false;
    ui::BrowseDialogs pickers_;  // remembers where the save picker was while the viewer lives

    // Slices of the decoded text still to be shown, so a very long log never holds the
    // window up.
    QString pending_;
    qsizetype pendingAt_ = 0;
    QTimer* feeder_ = nullptr;

    QToolBar* ToolBar_Log = nullptr;
    QGroupBox* gb_Info = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lb_Info = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QStatusBar* TntStatusBar1 = nullptr;
    QMenu* pum_Log = nullptr;

    QAction* tb_Export = nullptr;
    QAction* tb_Delete = nullptr;
    QAction* tb_WordWrap = nullptr;
    QAction* tb_Previous = nullptr;
    QAction* tb_Next = nullptr;
    QAction* mm_Export = nullptr;
    QAction* mm_Delete = nullptr;
    QAction* mm_Close = nullptr;
    QAction* mm_Copy = nullptr;
    QAction* mm_SelectAll = nullptr;
    QAction* pop_Copy = nullptr;
    QAction* pop_SelectAll = nullptr;
    QAction* ac_Maximise = nullptr;
};
