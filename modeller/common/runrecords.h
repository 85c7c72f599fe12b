// The runs of the modeller by one user, each marked by a record of its own in the user's data
// folder (`runs/<tag>.run`, mode 600 in a folder of mode 700) that its process holds locked
// (flock) while it lives, so that two programs started at once, in two sessions or two
// editions never take each other's autosaves. A record lists its run's autosave generations,
// newest first. A record nobody holds locked is a run that ended without its shut-down: the next
// start takes it over (holds its lock), offers its autosaves, and at its own normal end removes
// it with its autosave files; a start that ends abnormally in turn leaves it to the next.
#pragma once

#include <QList>
#include <QString>

struct AutoSaveGeneration {
    QString date, time, file;
};

struct RunRecord {
    QString path;
    QList<AutoSaveGeneration> generations; // newest first
    int fd = -1;                           // held locked while this process has the record
};

class ModellerRun {
public:
    ModellerRun() = default;
    ~ModellerRun();
    ModellerRun(const ModellerRun&) = delete;
    ModellerRun& operator=(const ModellerRun&) = delete;

    // Marks this run in the data folder (with a trailing '/') and takes over the records of the
    // runs that ended without their shut-down. A process runs once: a second begin while the
    // run lives keeps it as it is. False when no record can be made there.
    bool begin(const QString& dataFolder);
    bool begun() const { return own_.fd >= 0; }
    // Unique among the user's runs: it ends this run's autosave names.
    const QString& tag() const { return tag_; }
    const QList<RunRecord>& abandonedRuns() const { return abandoned_; }
    const QList<AutoSaveGeneration>& generations() const { return own_.generations; }
    // Keeps the generations in the record; false when it could not be written.
    bool setGenerations(const QList<AutoSaveGeneration>& generations);
    // The normal end: the records taken over go with their autosave files, this run's record
    // goes (its autosaves stay). True when no other run's record is left, running or ended
    // without its shut-down.
    bool end();

private:
    QString data_;   // the user's data folder, with a trailing '/'
    QString folder_; // the runs' folder in it
    QString tag_;
    RunRecord own_;
    QList<RunRecord> abandoned_;
};

// This process's run.
ModellerRun& modellerRun();

// Whether a file is one that the modeller's autosave made in that folder (with a trailing '/'):
// only such files are ever deleted.
bool isAutoSaveFile(const QString& path, const QString& folder);
