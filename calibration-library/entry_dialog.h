// The library's own window for typing the coefficients of one probe: the operator picks a known
// instrument number or types a new one, types the coefficients and saves them, dated now and
// marked as typed by hand. Each save is one write of its own; the window stays open for more.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "calib_store.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace calibr {

class CEntryDialog : public QDialog {
public:
    // Object names of the controls, for the operator's support tools and the tests.
    static constexpr const char* NUMBER_NAME = "number";
    static constexpr const char* FIELD_NAME_PREFIX = "coefficient";  // + index
    static constexpr const char* SAVE_NAME = "save";
    static constexpr const char* CLOSE_NAME = "close";
    static constexpr const char* STATUS_NAME = "status";

    CEntryDialog(CCalibStore& store, std::string type, std::string probe,
                 const ProbeDefinition& definition, QWidget* parent = nullptr);

    int SavedCount() const { return m_savedCount; }

private:
    void FillNumbers();
    void LoadNumber();
    void Save();

    CCalibStore& m_store;
    std::string m_type;
    std::string m_probe;
    std::vector<std::string> m_names;  // coefficient names in index order
    QComboBox* m_number = nullptr;
    std::vector<QLineEdit*> m_fields;
    QLabel* m_status = nullptr;
    QString m_loadedNumber;  // the number whose values the fields were last given
    int m_savedCount = 0;
};

}  // namespace calibr
