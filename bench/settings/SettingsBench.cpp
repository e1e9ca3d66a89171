// Reading settings files: 40,000 keys in one section, 1 MB of sections with
// a key each, 1 MB of one repeated key; and dataDir(), which every open of a
// data file asks, with a profile of 1,000 keys. Reading must stay linear in
// the file's size (goal: a 1 MB file well under 100 ms).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

using velmora::platform::IniFile;

namespace {

QString writeFile(const QString& name, const QByteArray& text) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write the benchmark file");
    }
    return path;
}

void readFile(benchmark::State& state, const QByteArray& text) {
    const QString path = writeFile(QStringLiteral("bench.ini"), text);
    for (auto _ : state) {
        const IniFile ini(path);
        benchmark::DoNotOptimize(ini.contains(QStringLiteral("s"), QStringLiteral("k")));
    }
    state.counters["file_kB"] = double(text.size()) / 1024;
}

void BM_KeysInOneSection(benchmark::State& state) {
    QByteArray text = "[section]\n";
    for (int i = 0; i < state.range(0); ++i) {
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    }
    readFile(state, text);
}
BENCHMARK(BM_KeysInOneSection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_OneMegabyteOfSections(benchmark::State& state) {
    QByteArray text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        text += "[section" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
    }
    readFile(state, text);
}
BENCHMARK(BM_OneMegabyteOfSections)->Unit(benchmark::kMillisecond);

void BM_OneMegabyteOfOneKey(benchmark::State& state) {
    QByteArray text = "[s]\n";
    while (text.size() < 1024 * 1024) {
        text += "K=1\n";
    }
    readFile(state, text);
}
BENCHMARK(BM_OneMegabyteOfOneKey)->Unit(benchmark::kMillisecond);

void BM_DataDir(benchmark::State& state) {
    // A private configuration folder: the user's own is never touched.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(config.path()));
    const QString program = QStringLiteral("bench-settings");
    IniFile profile(velmora::platform::userProfilePath(program));
    for (int i = 0; i < 1000; ++i) {
        profile.setValue(QStringLiteral("other"), QStringLiteral("key%1").arg(i), i);
    }
    profile.setValue(QString(), QStringLiteral("DATAPATH"), QDir::tempPath());
    if (!profile.save()) {
        qFatal("cannot write the profile");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(velmora::platform::dataDir(program));
    }
}
BENCHMARK(BM_DataDir)->Unit(benchmark::kMicrosecond);

}  // namespace
