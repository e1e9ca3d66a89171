#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// chronyd serving time on 127.0.0.1 at a free port, in the foreground, without
// ever touching the clock (-x); its files live in a temporary folder.
class ChronyServer final {
public:
    ChronyServer();
    ~ChronyServer();
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;

    // True once it answers a time request.
    bool isReady() const { return m_ready; }
    const QString& problem() const { return m_problem; }
    quint16 port() const { return m_port; }
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
    QString m_problem;
};
