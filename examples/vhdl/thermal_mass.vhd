-- A lumped heat capacity at a thermal node: the heat flow into it is its
-- capacity times the rate at which its temperature rises.
library ieee;
use ieee.thermal_systems.all;

entity thermal_mass is
  generic (c : real := 1.0);  -- J/K
  port (terminal t : thermal);
end entity thermal_mass;

architecture lumped of thermal_mass is
  quantity temp across heat through t;
begin
  heat == c * temp'dot;
end architecture lumped;
