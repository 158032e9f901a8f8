// The console's panel of the tool's line, over one (--link): its state and what it carried and
// cost, as the job's events tell them. Hidden until the first of them.
#pragma once

#include <QGroupBox>
#include <QLabel>

#include <map>
#include <string>

#include "host/tool_line_link.h"

namespace kl58::host {

class LinePanel : public QGroupBox {
public:
    explicit LinePanel(QWidget* parent = nullptr);

    void Show(const LineCounts& counts);
    // The text shown by a readout ("state", "frames", "crc", "repeats", "reconnects").
    QString Text(const char* name) const;

private:
    void Set(const char* name, const QString& text);

    std::map<std::string, QLabel*> m_labels;
};

}  // namespace kl58::host
