#include "hostio/output_device.h"

namespace kl58::host {

OutputDevice::OutputDevice(const std::filesystem::path& path)
{
    const QString name = QString::fromStdString(path.string());
    if (WrittenDirectly(path)) {
        m_direct = std::make_unique<QFile>(name);
    } else {
        m_whole = std::make_unique<QSaveFile>(name);
    }
}

bool OutputDevice::Open() { return Device()->open(QIODevice::WriteOnly); }

QIODevice* OutputDevice::Device()
{
    if (m_whole) return m_whole.get();
    return m_direct.get();
}

bool OutputDevice::Commit()
{
    if (m_whole) return m_whole->commit();
    m_direct->close();
    return m_direct->error() == QFileDevice::NoError;
}

void OutputDevice::Cancel()
{
    if (m_whole) {
        m_whole->cancelWriting();
    } else {
        m_direct->close();
    }
}

QString OutputDevice::ErrorString() const { return m_whole ? m_whole->errorString() : m_direct->errorString(); }

}  // namespace kl58::host
