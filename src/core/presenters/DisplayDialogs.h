#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

class UiServices;

// The edit fields of a dialog as the dialog window shows them.
class DialogFields {
public:
    virtual ~DialogFields() = default;
    virtual std::string FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const std::string& text) = 0;
    virtual void SetListItems(const std::vector<std::string>& /*items*/) {}
};

// Integer fields passed between a dialog's edits and its values; a field that does not hold an
// integer is refused with "Enter an integer." and the values stay as they were.
class IntegerFieldDialog {
public:
    IntegerFieldDialog(UiServices& ui, DialogFields& fields) : ui_(ui), fields_(fields) {}
    virtual ~IntegerFieldDialog() = default;

    // OK: false (the dialog stays open) when a field is not an integer.
    bool Accept() { return TakeValues(true); }

protected:
    virtual std::vector<int32_t*> Values() = 0;
    // Takes every field into its value, all or none; `report` shows the refusal.
    bool TakeValues(bool report);
    void ShowValues();

    UiServices& ui_;
    DialogFields& fields_;
};

// The waveform time window dialog: start and end in microseconds.
class WaveWindowPresenter : public IntegerFieldDialog {
public:
    enum Field { TimeStart = 0, TimeEnd = 1 };
    using IntegerFieldDialog::IntegerFieldDialog;

    int32_t timeStart = 0;
    int32_t timeEnd = 0;

    void Start() { ShowValues(); }
    void OnUpDown(Field field, bool up);

protected:
    std::vector<int32_t*> Values() override { return {&timeStart, &timeEnd}; }
};

// The multi-channel dialog: the time gates and their list.
class ProfileSettingsPresenter : public IntegerFieldDialog {
public:
    enum Field { GateStart = 0, GateEnd = 1, GateCount = 2 };
    using IntegerFieldDialog::IntegerFieldDialog;

    int32_t gateStart = 10;
    int32_t gateEnd = 1000;
    int32_t gateCount = 10;
    std::vector<int32_t> gateTimes;

    void Start();
    // The user committed a field (Enter, leaving it).
    void OnFieldCommitted(Field field);
    void OnUpDown(Field field, bool up);

protected:
    std::vector<int32_t*> Values() override { return {&gateStart, &gateEnd, &gateCount}; }

private:
    void RebuildList();
};

// The frame's bounds for a confirmed waveform window: the end within 0 and the limit, the
// start within 0 and the end.
std::array<int32_t, 2> BoundWaveWindow(int32_t start, int32_t end, int32_t limit);

// "%7d us"
std::string GateListText(int32_t time);

} // namespace orvex
