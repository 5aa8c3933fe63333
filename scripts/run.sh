#!/usr/bin/env bash
# Installs what is missing, builds, puts the data in place and starts the trainer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/install.sh
exec build/bin/OrvikOGE_Eng
