# Shared by the run and test scripts: the packages every build needs.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation)
JOBS=$(nproc 2>/dev/null || echo 2)
