"""Fixtures of the quorin module's suite: fresh simulated boards for each test, in a fresh working
directory (references write ./Calibration)."""
import numpy as np
import pytest

import quorin

FIRST, SECOND = "QS2024A001", "QS2024A002"


@pytest.fixture(autouse=True)
def workdir(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    return tmp_path


@pytest.fixture
def boards():
    """Two fresh simulated boards; their serials."""
    quorin.simulate([FIRST, SECOND])
    return FIRST, SECOND


@pytest.fixture
def board(boards):
    """The first simulated board, open, answering every frame request at once."""
    with quorin.open(simulated=True) as opened:
        opened.simulator.set_unlimited_pace()
        yield opened


def currents_of(raw, range_factor, int0_time):
    """The current of each raw code as the station computes it (the root README's formula)."""
    x = np.where(raw > 4095, (raw.astype(np.int64) - 4096) * 2.0**-20, 0.0)
    return (x * range_factor / int0_time * 1000).astype(np.float32)
