/*
 * Writes one line with name and version; any argument is a usage error, since there is nothing to
 * apply it to.
 */
#include "cli/CliVersion.h"

#include "cli/CliOutput.h"
#include "platform/AppIdentity.h"

int runVersionCommand(const QStringList& args) {
    if (!args.isEmpty())
        return Cli::usageError(QStringLiteral("Die Option --version nimmt keine Argumente."));
    Cli::writeOut(
        QStringLiteral("%1 %2\n").arg(QLatin1String(kProductName), QLatin1String(kProductVersion)));
    return 0;
}
