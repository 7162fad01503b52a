/*
 * Moves whole files as raw bytes with no text translation, throwing when a file cannot be opened,
 * and runs shell commands.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <cstdlib>
#include <stdexcept>

namespace hemlet::test {

std::string readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray data = f.readAll();
    return std::string(data.constData(), std::size_t(data.size()));
}

void writeBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes.data(), qint64(bytes.size()));
}

int runCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status and gives -1; a command it cannot find gives
    // 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hemlet::test
