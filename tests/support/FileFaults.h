#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Failing file systems for tests of saves: the fault shim of faultshim/
// (a preloaded library that fails chosen calls) and a real, small, full one.
namespace velmora::test {

// `environment` for a child program whose calls fail as `faults` says (the
// shim's VELMORA_FAULT, e.g. "write:*" or "rename:1:EIO") on the files whose
// paths start with one of `prefixes`.
void addFileFaults(QProcessEnvironment& environment, const QString& faults,
                   const QStringList& prefixes);

// Faults in this process, which must be a test program registered with
// FAULTS (the shim preloaded): set while the object lives.
class InjectedFaults final {
public:
    InjectedFaults(const QString& faults, const QStringList& prefixes);
    ~InjectedFaults();
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;

    // False when the shim is not loaded into this process.
    static bool available();
    // How many calls have failed since the faults were set.
    long fired() const;
};

// A tmpfs of `bytes` mounted on a folder of its own, in a mount namespace of
// this thread and the programs it starts, so that nothing outside sees it
// and it vanishes with the process. Mounting needs root (CAP_SYS_ADMIN).
class SmallFileSystem final {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it could not be mounted.
    const QString& whyNot() const { return m_whyNot; }
    QString path() const { return m_folder.path(); }
    // Fills the free space with a file of its own; true when it is full.
    bool fill() const;

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_whyNot;
};

}  // namespace velmora::test
