#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <mutex>

#include "dialogs/Form_AddEditJobs_Main.h"
#include "dialogs/Form_AddEditLocations_Main.h"
#include "editor_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

// The job editor as the main window opens it for New job and Edit job.
class JobEditorHookTests : public QObject {
    Q_OBJECT

private slots:
    void init() { shell_testing::resetUserFiles(); }

    void aNewJobIsStoredAndReleasedOnlyAfterTheWindowStoredIt() {
        auto form = shell_testing::openWindow(shell_testing::fastOptions());
        QVERIFY(form);
        engine::Model* shown = &form->model();
        editor_testing::onNextModal<TForm_AddEditJobs>([shown](TForm_AddEditJobs& editor) {
            {
                // A job is saved only with a location, as the location editor would add it.
                std::lock_guard<std::recursive_mutex> g(shown->Lock());
                JOB_t* job = shown->JobAt(0);
                auto location = std::make_unique<LOCATION_t>();
                location->Job = job;
                location->SOURCE = "/data/";
                location->TARGET = "/backup/";
                job->Locations.push_back(std::move(location));
            }
            editor.eb_JOBName->setText("from the window");
            editor.b_Ok->click();
        });
        form->b_NewJobClick();
        engine::Model& model = form->model();
        {
            std::lock_guard<std::recursive_mutex> g(model.Lock());
            QCOMPARE(model.JobCount(), std::size_t(1));
            // Still EDITING: the scheduler cannot start it before the window has stored it.
            QCOMPARE(model.JobAt(0)->State, int(EDITING));
            QVERIFY(model.JobAt(0)->AID != 0);
        }
        QTRY_COMPARE(model.GetJobState(model.JobAt(0)), int(IDLE));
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
