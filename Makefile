# The two entry points: `make run` and `make test`. Both install what they need first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps build test run bench package release format clean

deps:
	@scripts/install-deps

build: deps
	@# ccache, when installed, keeps rebuilds of the test builds cheap (read at the first configure).
	@CMAKE_CXX_COMPILER_LAUNCHER=$${CMAKE_CXX_COMPILER_LAUNCHER:-$$(command -v ccache)} cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

test: build
	@scripts/run-tests

run: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS) --target tamsor $$(cmake --build --preset dev --target help 2>/dev/null | grep -o '^tamsor-standin' | head -n 1)
	@scripts/run-program build

bench: deps
	@cmake --preset release -DTAMSOR_BUILD_BENCH=ON >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@scripts/run-benchmarks build-release

# The Debian package of an optimised build: build-release/tamsor_<version>_<arch>.deb.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tamsor-package-contents
	@cd build-release && cpack >/dev/null && ls "$$PWD"/tamsor_*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-asan build-tsan build-release
