/*
 * Drives the job editor that the main window opens for New job. A callback registered with
 * onNextModal runs once that editor is shown modally and either fills it in or cancels it. The
 * test then checks the window's model and a second model loaded from storage.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "dialogs/Form_AddEditLocations_Main.h"
#include "editor_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

// The job editor as the main window opens it for New job and Edit job.
class JobEditorHookTests : public QObject {
    Q_OBJECT

private slots:
    // User files are reset so each test starts with no stored jobs, which the zero counts rely on.
    void init() { shell_testing::resetUserFiles(); }

    void aNewJobIsStoredIdleAndSelected() {
        auto form = shell_testing::openWindow(shell_testing::fastOptions());
        QVERIFY(form);
        engine::Model& model = form->model();
        // Registered before the click, since b_NewJobClick returns only after the modal editor
        // closes.
        editor_testing::onNextModal<TForm_AddEditJobs>([&model](TForm_AddEditJobs& editor) {
            // A job is saved only with a location, as the location editor would add it.
            auto location = std::make_unique<LOCATION_t>();
            location->Job = editor.draft();
            location->SOURCE = "/data/";
            location->TARGET = "/backup/";
            editor.draft()->Locations.push_back(std::move(location));
            editor.eb_JOBName->setText("from the window");
            // Nothing reaches the model before Save.
            QCOMPARE(model.JobCount(), std::size_t(0));
            editor.b_Ok->click();
        });
        form->b_NewJobClick();
        QCOMPARE(model.JobCount(), std::size_t(1));
        QVERIFY(model.JobAt(0)->AID != 0);
        QCOMPARE(model.GetJobState(model.JobAt(0)), int(IDLE));
        // The new job's AID becomes the window's selection.
        QCOMPARE(form->selectedJob(), std::optional<std::int64_t>(model.JobAt(0)->AID));
        // A second model loading from the same catalogue shows the job was written out, not only
        // kept in memory.
        engine::Model other;
        other.LoadJobs();
        QCOMPARE(other.JobCount(), std::size_t(1));
        QCOMPARE(other.JobAt(0)->NAME, std::string("from the window"));
        shell_testing::closeWindow(form);
    }

    void aCancelledNewJobLeavesNothing() {
        auto form = shell_testing::openWindow(shell_testing::fastOptions());
        QVERIFY(form);
        editor_testing::onNextModal<TForm_AddEditJobs>([](TForm_AddEditJobs& editor) {
            editor.eb_JOBName->setText("never mind");
            editor.b_Cancel->click();
        });
        form->b_NewJobClick();
        QCOMPARE(form->model().JobCount(), std::size_t(0));
        engine::Model other;
        other.LoadJobs();
        QCOMPARE(other.JobCount(), std::size_t(0));
        shell_testing::closeWindow(form);
    }
};

STRANDKEEP_WINDOW_TEST(JobEditorHookTests)
#include "job_editor_hook_tests.moc"
