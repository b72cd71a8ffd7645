# Front door of the build. Every target first installs what is missing (scripts/install-deps).
#
#   make            build everything and leave the add-in files in dist/
#   make test       run every test: native, native with sanitizers, Windows under Wine, the
#                   portability and format checks, and a short run of every fuzzer
#   make dist       only the installable files in dist/ and the MSI package built from them
#   make bench      build and run the benchmarks
#   make fuzz       run every fuzzer for FUZZ_SECONDS (default 60)
#   make format     reformat our sources with clang-format
#   make demo       the add-in in the simulated Excel under Wine: on your display, or (without one)
#                   a scripted tour that leaves screenshots in build/demo-screenshots

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := all

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 10
DIST := dist
THIRD_PARTY = $$(scripts/third-party)
# The product's version, from the one project() line of the top CMakeLists.txt.
VERSION := $(shell awk '/^project.Gridmate VERSION / { print $$3 }' CMakeLists.txt)

# Compiler cache, kept with the other build results outside the checkout. Paths are taken relative
# to the checkout, so a fresh clone elsewhere still hits the cache.
export CCACHE_DIR ?= $(shell scripts/cache-dir)/ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G
CONFIGURE = cmake -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache --preset

# Our own C++ sources (third-party trees live outside the checkout).
SOURCES = $(shell git ls-files -co --exclude-standard -- '*.h' '*.cpp' | grep -v '^build/')

.PHONY: all deps native native-asan windows fuzz-build dist test test-native test-asan \
        test-windows test-fuzz check-format check-portable bench fuzz format clean demo

all: native windows dist

deps:
	@scripts/install-deps

native: deps
	$(CONFIGURE) native >/dev/null
	cmake --build --preset native -j $(JOBS)

native-asan: deps
	$(CONFIGURE) native-asan >/dev/null
	cmake --build --preset native-asan -j $(JOBS)

windows: deps
	export GM_THIRD_PARTY=$(THIRD_PARTY); \
	$(CONFIGURE) windows >/dev/null; \
	cmake --build --preset windows -j $(JOBS)

fuzz-build: deps
	$(CONFIGURE) fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# The DLLs, help pages and licence texts, then the MSI package that installs all of them.
dist: windows
	scripts/stage-dist build/windows/bin "$(THIRD_PARTY)" $(DIST)
	scripts/build-msi --source $(DIST) --version $(VERSION) --output $(DIST)/Gridmate-$(VERSION).msi
	@echo
	@echo "The add-in files and Gridmate-$(VERSION).msi are in $(abspath $(DIST)):"
	@ls -l $(DIST)

test: test-native test-asan test-windows test-fuzz check-format
	@echo "make test: all passed"

test-native: native
	ctest --preset native -j $(JOBS)

test-asan: native-asan
	ctest --preset native-asan -j $(JOBS)

# One at a time: several Windows tests register COM classes in the shared Wine prefix and compare
# registry snapshots, which a test running beside them would disturb.
test-windows: windows
	ctest --preset windows

# A short run of every fuzzer keeps them building and catches shallow crashes.
test-fuzz: fuzz-build
	scripts/run-fuzzers build/fuzz $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# Builds only what the demo runs: the host and the add-in's modules beside it.
demo: deps
	export GM_THIRD_PARTY=$(THIRD_PARTY); \
	$(CONFIGURE) windows >/dev/null; \
	cmake --build --preset windows -j $(JOBS) --target xlsim_host Cellpeek
	scripts/demo $(DEMO_ARGS)

bench: native
	scripts/run-benchmarks build/native

check-portable:
	scripts/check-portable .

check-format: deps
	@clang-format --dry-run -Werror $(SOURCES)
	@echo "check-format: $(words $(SOURCES)) files are clang-format clean"

format: deps
	clang-format -i $(SOURCES)

clean:
	rm -rf build $(DIST)
