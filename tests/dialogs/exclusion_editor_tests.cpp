/*
 * Tests the exclusion editor against a draft of a stored job: new values are trimmed and appended,
 * edits replace a saved row, values that are not full paths are refused, the folder picker fills
 * the field, and Escape writes nothing. Each test gets a fresh model with one job from /data/ to
 * /backup/ and a draft of that job, and the editor changes only the draft. The message-box and
 * picker seams are cleared first, so their records belong to the current test.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <mutex>

#include "dialogs/Form_AddEditExclusions_Main.h"
#include "editor_fixture.h"
#include "tests/window_common/window_test.h"
#include "ui/browse_dialogs.h"
#include "ui/message_box.h"

using editor_testing::freshModel;
using editor_testing::storedJob;

class ExclusionEditorTests : public QObject {
    Q_OBJECT

    std::unique_ptr<engine::Model> model;
    std::unique_ptr<JOB_t> draft;  // what the job editor hands down
    // job and location point into draft, which owns them; they are valid only until cleanup.
    JOB_t* job = nullptr;
    LOCATION_t* location = nullptr;

private slots:
    void init() {
        ui::MessageBoxSeam::clear();
        ui::BrowseDialogsSeam::clear();
        model = freshModel();
        // The draft is made by AID from the stored job; later checks compare it with the model's
        // own job at index 0.
        draft = model->jobDraft(storedJob(*model, "nightly", {{"/data/", "/backup/"}})->AID);
        job = draft.get();
        location = job->Locations.front().get();
    }
    void cleanup() {
        // The draft is released before the model that made it.
        draft.reset();
        model.reset();
    }

    void aNewExclusionIsStoredTrimmedAsAPath() {
        // Passed by reference: a null pointer asks for a new exclusion, and the editor sets it to
        // the one it adds.
        EXCLUSION_t* exclusion = nullptr;
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        QCOMPARE(editor.windowTitle(), QString("Exclusions"));
        QCOMPARE(editor.cob_Type->count(), 1);
        QCOMPARE(editor.cob_Type->itemText(0), QString("Folder or File"));
        QVERIFY(editor.b_Ok->isDefault());
        // Spaces are typed around the path on purpose; the stored VALUE has them trimmed.
        QTest::keyClicks(editor.eb_Source, "  /data/cache  ");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(exclusion != nullptr);
        QCOMPARE(location->Exclusions.size(), std::size_t(1));
        QCOMPARE(exclusion->VALUE, std::string("/data/cache"));
        // TYPE 0 matches the only choice the combo box offers.
        QCOMPARE(exclusion->TYPE, 0);
        QCOMPARE(exclusion->Location, location);
    }

    void anEditedExclusionKeepsOneRowWithAidZero() {
        auto first = std::make_unique<EXCLUSION_t>();
        first->VALUE = "/data/old";
        first->Location = location;
        location->Exclusions.push_back(std::move(first));
        // Saving gives the exclusion a nonzero AID, so the zero checked at the end shows that the
        // edit left a fresh, unsaved row in its place.
        QVERIFY(model->SaveJob(*job));
        EXCLUSION_t* exclusion = location->Exclusions.front().get();
        QVERIFY(exclusion->AID != 0);
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        QCOMPARE(editor.eb_Source->text(), QString("/data/old"));
        editor.eb_Source->setText("/data/new");
        editor.b_Ok->click();
        QCOMPARE(location->Exclusions.size(), std::size_t(1));
        QCOMPARE(location->Exclusions.front()->VALUE, std::string("/data/new"));
        QCOMPARE(location->Exclusions.front()->AID, std::int64_t(0));
    }

    void aValueThatIsNoFullPathIsRefused_data() {
        QTest::addColumn<QString>("typed");
        // Both an empty field and a path without a leading slash count as not full.
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "cache/tmp";
    }
    void aValueThatIsNoFullPathIsRefused() {
        QFETCH(QString, typed);
        EXCLUSION_t* exclusion = nullptr;
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        editor.eb_Source->setText(typed);
        editor.b_Ok->click();
        // A refused value keeps the dialog open with a message and adds nothing.
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lb_Messages->text(), QString("Exclusion value must be a full path."));
        QVERIFY(location->Exclusions.empty());
    }

    void whileTheJobRunsOnlyTheDraftChanges() {
        // The state is set on the model's job, not on the draft; the editor still accepts and
        // shows no message box.
        editor_testing::setState(*model, *model->JobAt(0), RUNNING);
        EXCLUSION_t* exclusion = nullptr;
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        editor.eb_Source->setText("/data/cache");
        editor.b_Ok->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 0);
        QCOMPARE(location->Exclusions.size(), std::size_t(1));
        // The running job's own records are untouched.
        QVERIFY(model->JobAt(0)->Locations.front()->Exclusions.empty());
        editor_testing::setState(*model, *model->JobAt(0), IDLE);
    }

    void thePickerFillsTheValue() {
        EXCLUSION_t* exclusion = nullptr;
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        // The seam answers the next folder request with this path instead of showing a picker.
        ui::BrowseDialogsSeam::setNextFolder("/data/skip me");
        editor.b_Source->click();
        QCOMPARE(editor.eb_Source->text(), QString("/data/skip me"));
        const auto& asked = ui::BrowseDialogsSeam::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ui::PickerKind::Folder);
        QCOMPARE(asked[0].title, QString("Browse for folders"));
        QCOMPARE(asked[0].startFolder, ui::desktopFolder());
    }

    void escapeCancelsWithoutWriting() {
        EXCLUSION_t* exclusion = nullptr;
        TForm_AddEditExclusions editor(nullptr, *model, *location, exclusion);
        editor.show();
        editor.eb_Source->setText("/data/cache");
        // Escape goes to the line edit and reaches the dialog, which rejects without touching the
        // location.
        QTest::keyClick(editor.eb_Source, Qt::Key_Escape);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(location->Exclusions.empty());
    }
};

STRANDKEEP_WINDOW_TEST(ExclusionEditorTests)
#include "exclusion_editor_tests.moc"
