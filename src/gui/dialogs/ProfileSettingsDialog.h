/*
 * Declares the gate-settings dialog that serves as ProfileSettingsPresenter's field view. After
 * the dialog is accepted, the caller reads the result through gateStart, gateEnd and gateCount.
 */
#pragma once

#include "presenters/ProfileSettingsPresenter.h"

#include <QDialog>

class QTreeWidget;

namespace orvex {

class UiServices;
class UpDownField;

// "多测道曲线参数设置": the time gates of the multi-channel view, with their list.
class ProfileSettingsDialog : public QDialog, public DialogFields {
    Q_OBJECT
public:
    ProfileSettingsDialog(UiServices& ui, int32_t gateStart, int32_t gateEnd, int32_t gateCount,
                          QWidget* parent = nullptr);

    int32_t gateStart() const { return logic_.gateStart; }
    int32_t gateEnd() const { return logic_.gateEnd; }
    int32_t gateCount() const { return logic_.gateCount; }
    UpDownField* field(int f) const { return fields_[f]; }
    QTreeWidget* gateList() const { return list_; }

    std::string FieldText(int field) const override;
    void SetFieldText(int field, const std::string& text) override;
    void SetListItems(const std::vector<std::string>& items) override;
    void accept() override;

private:
    // The fields are set by the constructor's loop; field(f) and the overrides need f to be 0, 1
    // or 2.
    UpDownField* fields_[3];
    QTreeWidget* list_;
    ProfileSettingsPresenter logic_;
};

} // namespace orvex
