#pragma once

#include "document/ProjectDocument.h"
#include "widgets/TreeIcons.h"

#include <QTreeWidget>

namespace orvex {

// The project tree: the project, its lines, their points and the points' measurements, filled
// as the project loads. Selecting an item points both curve views at it; a point or a
// measurement can be deleted from its right-click menu.
class ProjectTree : public QTreeWidget, public DocumentObserver {
    Q_OBJECT
public:
    explicit ProjectTree(ProjectDocument& doc, QWidget* parent = nullptr);
    ~ProjectTree() override;

    QTreeWidgetItem* rootItem() const { return root_; }
    static TreeItemKind Kind(const QTreeWidgetItem* item);

    void ResetTree();
    void AddMeasurementItem(int32_t lineNumber, int32_t pointNumber, int32_t index);
    void RenameRoot(const QString& name);
    void FoldLines(bool fold);
    void FoldPoints(bool fold);
    // Deletes the selected point or measurement from the survey; false when none is selected.
    bool DeleteSelected();

    void MeasurementRecorded(int32_t lineNumber, int32_t pointNumber, int32_t index,
                             Measurement*) override {
        AddMeasurementItem(lineNumber, pointNumber, index);
    }
    void ProjectReset() override { ResetTree(); }
    void ProjectRenamed(const std::string& name) override {
        RenameRoot(QString::fromStdString(name));
    }
    void PointRemoved(int32_t lineNumber, int32_t pointNumber) override;
    void PointRestored(int32_t lineNumber, int32_t pointNumber) override;
    void MeasurementRemoved(int32_t lineNumber, int32_t pointNumber, int32_t index) override;
    void MeasurementRestored(int32_t lineNumber, int32_t pointNumber, int32_t index) override;

signals:
    // The selection changed and the views were pointed at it.
    void selectionShown();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    QTreeWidgetItem* AppendItem(QTreeWidgetItem* parent, TreeItemKind kind, int32_t number);
    static QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const QString& text);
    QTreeWidgetItem* FindLineItem(int32_t lineNumber) const;
    QTreeWidgetItem* FindPointItem(int32_t lineNumber, int32_t pointNumber) const;
    // A new item at the place of its element in the store: before the item of the next
    // element that has one.
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, TreeItemKind kind, int32_t number,
                                const std::vector<int32_t>& storeOrder);

    ProjectDocument& doc_;
    QTreeWidgetItem* root_ = nullptr;
};

} // namespace orvex
