// The runs of the modeller by one user, each marked by a record of its own in the user's data
// folder (`runs/<tag>.run`, mode 600 in a folder of mode 700) that its process holds locked
// (flock) while it lives, so that two programs started at once, in two sessions or two
// editions never take each other's autosaves. A record lists its run's autosave generations,
// newest first. A record nobody holds locked is a run that ended without its shut-down: a start
// that finds one with autosaves claims it (writes its own tag into it, under the record's lock
// taken only for that moment), offers its autosaves and closes it again; one without autosaves
// goes at once. A claim by a run that lives keeps every other start from offering the same
// autosaves; a claim by a run that has ended is taken over by the next start. The autosaves of
// a claimed run go only once the user has saved the scene recovered from one of them, or let it
// go at a question; until then every start offers them again.
#pragma once

#include <QList>
#include <QString>

struct AutoSaveGeneration {
    QString date, time, file;
};

struct RunRecord {
    QString path;
    QList<AutoSaveGeneration> generations; // newest first
    int fd = -1;          // this run's own record: held locked while the process lives
    bool settled = false; // a claimed run whose autosaves the user no longer needs
};

class ModellerRun {
public:
    ModellerRun() = default;
    ~ModellerRun();
    ModellerRun(const ModellerRun&) = delete;
    ModellerRun& operator=(const ModellerRun&) = delete;

    // Marks this run in the data folder (with a trailing '/') and, when asked, claims the
    // records of the runs that ended without their shut-down. A process runs once: a second
    // begin while the run lives keeps it as it is. False when no record can be made there
    // (problem() then says where and why).
    bool begin(const QString& dataFolder, bool claimEndedRuns = true);
    bool begun() const { return own_.fd >= 0; }
    // The folder and the system's reason of the last begin that failed.
    const QString& problem() const { return problem_; }
    // Unique among the user's runs: it ends this run's autosave names.
    const QString& tag() const { return tag_; }
    // The claimed runs with autosaves to offer, each newest first.
    const QList<RunRecord>& abandonedRuns() const { return abandoned_; }
    const QList<AutoSaveGeneration>& generations() const { return own_.generations; }
    // Keeps the generations in the record; false when it could not be written.
    bool setGenerations(const QList<AutoSaveGeneration>& generations);
    // The scene now open was recovered from that autosave: its run's autosaves stay until the
    // scene is settled.
    void recovering(const QString& file);
    // The scene recovered has been saved, or the user let it go: its run's autosaves go at the
    // normal end.
    void settleRecovery();
    // The normal end: the claimed runs that are settled go with their autosave files, the others
    // stay for the next start; this run's record goes (its autosaves stay). True when no other
    // run's record is left, running or ended without its shut-down.
    bool end();

private:
    bool makeOwnRecord();
    void claimEndedRuns();

    QString data_;   // the user's data folder, with a trailing '/'
    QString folder_; // the runs' folder in it
    QString tag_;
    QString problem_;
    RunRecord own_;
    QList<RunRecord> abandoned_;
    int recovered_ = -1; // the claimed run the open scene came from
};

// This process's run.
ModellerRun& modellerRun();

// Whether a file is one that the modeller's autosave made in that folder (with a trailing '/'):
// only such files are ever offered or deleted.
bool isAutoSaveFile(const QString& path, const QString& folder);

// A test's way to end the program as a kill at a named moment would (QV_TEST_CRASH_AT names the
// moment, with "#n" for its n-th time): nothing of the program's own end runs.
void crashPoint(const char* moment);
