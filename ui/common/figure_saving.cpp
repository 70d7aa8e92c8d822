#include "figure_saving.h"

#include "app_context.h"
#include "platform/services.h"

namespace dalvira {

bool saveFigure(QWidget* parent, const platform::Figure& figure, const QString& suggestedName,
                const QString& caption, const QString& subject) {
    const auto choice = App()->services.saveDialog->choose(parent, suggestedName, caption);
    if (!choice) return false; // a cancelled dialog keeps nothing
    // The proposed name, made from the analysis's title, titles the drawing too.
    const QString problem = platform::writeFigureFile(figure, choice->path,
                                                      {choice->format, choice->dpi}, suggestedName);
    if (problem.isEmpty()) return true;
    App()->services.messageBox->show(
        parent,
        QString("The %1 could not be saved as \"%2\": %3.").arg(subject, choice->path, problem),
        platform::MessageKind::Warning);
    return false;
}

} // namespace dalvira
